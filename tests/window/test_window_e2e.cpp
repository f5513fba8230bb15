// The whole client in its window in the demo world: the real QML driven by objectName the way a
// user does it (typing into fields, pressing buttons, tapping the ring), against the demo service,
// the simulated Windows host and the stand-in core loaded by name.
#include "app/main_shell.h"
#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "engine/windows_vpn_controller.h"
#include "i18n/mstrings.h"
#include "mcore/mcore_adapter_state.h"
#include "parental/parental_controller.h"
#include "platform/memory_secret_store.h"
#include "routing/routing_controller.h"
#include "support/test_main.h"
#include "theme/m_colors.h"
#include "theme/text_styles.h"
#include "theme/theme_controller.h"
#include "ui/app_window.h"
#include "ui/screens/parental_banner_model.h"
#include "ui/screens/parental_rules.h"
#include "window/demo_client.h"
#include "winshell/win_autostart.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Every item of the window's scene whose `row` is a server tile of the list.
void collectTiles(QQuickItem* item, QList<QQuickItem*>& found) {
    if (item->property("row").toMap().value(QStringLiteral("kind")) == QLatin1String("tile")) {
        found << item;
    }
    for (QQuickItem* child : item->childItems()) {
        collectTiles(child, found);
    }
}

// The line "Connected. Your traffic goes through {country}" for any country.
bool isConnectedLine(const QString& text) {
    const QString marker = QStringLiteral("\x01");
    const QStringList around =
        mt(QStringLiteral("home.statusConnected"), {{QStringLiteral("country"), marker}}).split(marker);
    return around.size() == 2 && text.size() > around[0].size() + around[1].size() &&
           text.startsWith(around[0]) && text.endsWith(around[1]);
}

// Opens a link the way the user's browser would; with a body, posts it as JSON; with a token, as
// that session. The status and the body of the answer.
QPair<int, QByteArray> fetch(const QString& link, const QJsonObject& json = {}, const QString& token = {}) {
    QNetworkAccessManager http;
    QNetworkRequest request{QUrl(link)};
    if (!token.isEmpty()) {
        request.setRawHeader("X-Session-Token", token.toUtf8());
    }
    QNetworkReply* reply = nullptr;
    if (json.isEmpty()) {
        reply = http.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = http.post(request, QJsonDocument(json).toJson(QJsonDocument::Compact));
    }
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(kWait)) {
        reply->abort();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return {status, body};
}

int browse(const QString& link) {
    return fetch(link).first;
}

// Every text an item showed, in order, from now on.
class TextLog : public QObject {
    Q_OBJECT
public:
    explicit TextLog(QQuickItem* item)
        : _item(item) {
        const QMetaObject* meta = item->metaObject();
        const QMetaMethod changed = meta->property(meta->indexOfProperty("text")).notifySignal();
        connect(item, changed, this, metaObject()->method(metaObject()->indexOfSlot("record()")));
        record();
    }
    QStringList seen;

public Q_SLOTS:
    void record() {
        if (_item) {
            const QString text = _item->property("text").toString();
            if (seen.isEmpty() || seen.last() != text) {
                seen << text;
            }
        }
    }

private:
    QPointer<QQuickItem> _item;
};

} // namespace

class TestWindowE2e : public QObject {
    Q_OBJECT

    // From onboarding through the e-mail tab into the main shell with a demo account.
    static void signInByEmail(DemoClient& c, const QString& email = DemoService::kEmail) {
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        QVERIFY(c.press(QStringLiteral("onboardingHaveAccount")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("authPage"), kWait);
        // "Already have an account" opens on the e-mail tab.
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authEmail")), kWait);
        QVERIFY(c.type(QStringLiteral("authEmail"), email));
        QVERIFY(c.type(QStringLiteral("authPassword"), DemoService::kPassword));
        QVERIFY(c.press(QStringLiteral("authLogin")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("homeStatus")), mt(QStringLiteral("home.statusIdle")),
                                  kWait);
    }

    // Taps the ring to disconnect; the simulated host is left with no tunnel, route or core.
    static void disconnectLeavesNoTunnel(DemoClient& c) {
        QVERIFY(c.tap(QStringLiteral("homeRing")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("homeStatus")), mt(QStringLiteral("home.statusIdle")),
                                  kWait);
        QVERIFY(!c.shown(QStringLiteral("homeChip")));
        // The host learns of adapters the core removed on its next look.
        c.world.host.syncCore();
        QVERIFY(c.world.host.tunnelAdapterIndexes().isEmpty());
        QVERIFY(!c.world.host.trafficIntoTunnel());
        for (const SimulatedWindowsHost::Route& r : c.world.host.routes) {
            QVERIFY2(r.nextHop != WindowsVpnController::kTunGateway, qPrintable(r.prefix));
        }
        const std::optional<McoreAdapterState> state = readStandinState();
        QVERIFY(state.has_value());
        QVERIFY(!state->running);
    }

    // The account tab, once its lists have come.
    static void openAccount(DemoClient& c) {
        QVERIFY(c.press(QStringLiteral("navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctDevicesCard")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            c.text(QStringLiteral("acctDevicesHeadline")) != mt(QStringLiteral("acct.loading")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            c.text(QStringLiteral("acctSessionsLine")) != mt(QStringLiteral("acct.loading")), kWait);
    }

    // Every line the shell's message bar shows from now on.
    static std::unique_ptr<TextLog> messages(DemoClient& c) {
        QQuickItem* bar = c.item(QStringLiteral("shellMessageText"));
        return bar != nullptr ? std::make_unique<TextLog>(bar) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        for (const QString& family : registerMirvaloFonts()) {
            qWarning("font family %s is missing from the build", qPrintable(family));
        }
        QGuiApplication::setFont(mUiFont(14));
    }

    void signInByEmailFromOnboarding() {
        DemoClient c;
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(c.secrets.contains(SessionStore::kTokenKey));
    }

    void wrongPasswordShowsTheRefusal() {
        DemoClient c;
        QVERIFY(c.start());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        QVERIFY(c.press(QStringLiteral("onboardingHaveAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authEmail")), kWait);
        QVERIFY(c.type(QStringLiteral("authEmail"), DemoService::kEmail));
        QVERIFY(c.type(QStringLiteral("authPassword"), QStringLiteral("not-the-password")));
        QVERIFY(c.press(QStringLiteral("authLogin")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("authError")), mt(QStringLiteral("err.invalidCreds")),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("authPage"), kWait);
        // The form stays usable: the button is back and the fields keep what was typed.
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authLogin")), kWait);
        QCOMPARE(c.text(QStringLiteral("authEmail")), DemoService::kEmail);
        QVERIFY(!c.secrets.contains(SessionStore::kTokenKey));
    }

    // Sign-up from onboarding: the activation overlay with its temporary tunnel, the confirmation
    // in the (demo) bot, then the main shell, still connected.
    void registerConfirmAndReachTheShell() {
        DemoClient c;
        QVERIFY(c.start());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        QVERIFY(c.press(QStringLiteral("onboardingStart")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("authPage"), kWait);
        // "Get started" opens on the sign-up tab.
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authName")), kWait);
        const QString email = QStringLiteral("ann.new@mirvalo.test");
        QVERIFY(c.type(QStringLiteral("authName"), QStringLiteral("Ann")));
        QVERIFY(c.type(QStringLiteral("authRegEmail"), email));
        QVERIFY(c.type(QStringLiteral("authRegPassword"), QStringLiteral("ann-pass-2024")));
        QVERIFY(c.press(QStringLiteral("authRegister")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("activationOverlay")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("authPage"), kWait);

        // Not confirmed yet: "check now" says so and the overlay stays.
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("activationCheck")) &&
                                     c.shown(QStringLiteral("activationCheck"))->isEnabled(),
                                 kWait);
        QVERIFY(c.press(QStringLiteral("activationCheck")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("activationError")),
                                  mt(QStringLiteral("auth.activateNotYet")), kWait);
        QVERIFY(c.shown(QStringLiteral("activationOverlay")));

        // The temporary tunnel comes up for the new account so that Telegram can open.
        QTRY_COMPARE_WITH_TIMEOUT(c.app->context().vpn().status(), VpnStatus::connected, kWait);

        // The user presses Start in the bot: here, the demo's activation page opens in the browser.
        const QString link = c.world.service.activationLink(email);
        QVERIFY(!link.isEmpty());
        QCOMPARE(browse(link), 200);
        // The activation poll notices it; the root checks its gates and shows the main shell.
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        // Completing the activation keeps the tunnel.
        QTRY_VERIFY_WITH_TIMEOUT(isConnectedLine(c.text(QStringLiteral("homeStatus"))), kWait);
        QVERIFY(c.shown(QStringLiteral("homeChip")));

        disconnectLeavesNoTunnel(c);
    }

    // A session whose registration is still unconfirmed: the root opens on the activation face,
    // which resumes the activation and reaches the main shell once it is confirmed.
    void pendingActivationResumesFromTheRoot() {
        DemoClient c;
        QVERIFY(c.world.start());
        const QString email = QStringLiteral("bea.pending@mirvalo.test");
        const auto [status, body] =
            fetch(c.world.service.origin() + QStringLiteral("/vpnapi/api/web/auth/register"),
                  QJsonObject{{"name", "Bea"}, {"email", email}, {"password", "bea-pass-2024"}});
        QCOMPARE(status, 200);
        const QString token = QJsonDocument::fromJson(body).object().value("token").toString();
        QVERIFY(!token.isEmpty());
        c.secrets.put(SessionStore::kTokenKey, token);
        QVERIFY(c.open());

        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("activationPage"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("activationOverlay")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            !c.world.service.server.requestsTo(QStringLiteral("/vpnapi/api/web/resend-activation")).isEmpty(),
            kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.app->context().vpn().status(), VpnStatus::connected, kWait);

        QCOMPARE(browse(c.world.service.activationLink(email)), 200);
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(isConnectedLine(c.text(QStringLiteral("homeStatus"))), kWait);

        disconnectLeavesNoTunnel(c);
    }

    // The household tab in the demo world: the account's Tavrin and the one found over mDNS; a new
    // one paired with its code, renamed, and the old one removed.
    void householdFoundPairRenameRemove() {
        DemoClient c;
        QVERIFY(c.startSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        QVERIFY(c.tap(QStringLiteral("navHousehold")));
        QTRY_VERIFY_WITH_TIMEOUT(c.deviceCard(QStringLiteral("Living room")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("tavrinStatus")), kWait);
        QCOMPARE(c.text(QStringLiteral("tavrinStatusLine")), mt(QStringLiteral("tavrin.protecting")));
        QVERIFY(!c.world.household.devices.isEmpty());

        // Pairing: the code on show; the demo's new Tavrin turns up on the second poll.
        QVERIFY(c.press(QStringLiteral("tavrinAdd")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("pairingCode")), QStringLiteral("482 913"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("pairingCode")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.message(), mt(QStringLiteral("tavrin.added")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.deviceCard(QStringLiteral("Таврин")), kWait);
        QCOMPARE(c.deviceCount(), 2);
        // Both slots taken: "Add a Tavrin" waits, and the note says why.
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("tavrinAdd"))->property("active").toBool(), kWait);
        QCOMPARE(c.text(QStringLiteral("tavrinAddNote")),
                 mt(QStringLiteral("tavrin.slotsFull"), {{"m", "2"}}));

        // Rename the new one.
        QVERIFY(DemoClient::pressIn(c.deviceCard(QStringLiteral("Таврин")), QStringLiteral("tavrinRename")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("renameField")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("renameField"))->hasActiveFocus(), kWait);
        QVERIFY(c.type(QStringLiteral("renameField"), QStringLiteral("Dacha")));
        QVERIFY(c.press(QStringLiteral("renameSave")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("renameField")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.deviceCard(QStringLiteral("Dacha")), kWait);

        // Remove the old one.
        QVERIFY(
            DemoClient::pressIn(c.deviceCard(QStringLiteral("Living room")), QStringLiteral("tavrinRemove")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("deleteConfirm")), kWait);
        QVERIFY(c.press(QStringLiteral("deleteConfirm")));
        QTRY_COMPARE_WITH_TIMEOUT(c.message(), mt(QStringLiteral("tavrin.deleted")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!c.deviceCard(QStringLiteral("Living room")), kWait);
        QCOMPARE(c.deviceCount(), 1);
        QCOMPARE(c.world.household.devices.size(), 1);
    }

    // Nothing announced: an address nobody answers at, then the sweep finds the Tavrin.
    void householdAddressThenSweep() {
        DemoClient c(DemoHousehold::Mode::Sweep);
        QVERIFY(c.startSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        QVERIFY(c.tap(QStringLiteral("navHousehold")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("tavrinFindCard")), kWait);
        QVERIFY(c.type(QStringLiteral("tavrinAddr"), QStringLiteral("127.0.9.222")));
        QVERIFY(c.press(QStringLiteral("tavrinCheckAddr")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("tavrinFindError")),
                                  mt(QStringLiteral("tavrin.addrFailed"),
                                     {{QStringLiteral("host"), QStringLiteral("127.0.9.222")}}),
                                  kWait);
        QVERIFY(c.press(QStringLiteral("tavrinFind")));
        QQuickItem* search = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((search = c.shown(QStringLiteral("tavrinSearchText"))) != nullptr, kWait);
        TextLog progress(search);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("tavrinStatus")), kWait);
        QVERIFY(!c.shown(QStringLiteral("tavrinFindCard")));
        // The sweep showed its progress on the way.
        const QString firstBatch =
            mt(QStringLiteral("tavrin.scanning"), {{QStringLiteral("pct"), QStringLiteral("13")}});
        QVERIFY2(progress.seen.contains(firstBatch), qPrintable(progress.seen.join('|')));
    }

    // Signed in, on home: tap the ring, connect, switch country in the servers tab, disconnect.
    void ringConnectSwitchDisconnect() {
        DemoClient c;
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        QQuickItem* status = c.shown(QStringLiteral("homeStatus"));
        QVERIFY(status);
        TextLog log(status);
        QVERIFY(c.tap(QStringLiteral("homeRing")));
        QTRY_VERIFY_WITH_TIMEOUT(isConnectedLine(c.text(QStringLiteral("homeStatus"))), kWait);
        QVERIFY2(log.seen.contains(mt(QStringLiteral("home.statusConnecting"))),
                 qPrintable(log.seen.join('|')));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeChip")), kWait);
        QVERIFY(c.world.host.trafficIntoTunnel());

        // Another country from the servers tab: an unlocked tile that is neither chosen nor special.
        QVERIFY(c.tap(QStringLiteral("navCountries")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("serversList")), kWait);
        QQuickItem* list = c.shown(QStringLiteral("serversList"));
        QQuickItem* tile = nullptr;
        QVariantMap server;
        const auto pickTile = [&] {
            QList<QQuickItem*> tiles;
            collectTiles(list, tiles);
            for (QQuickItem* t : tiles) {
                const QVariantMap row = t->property("row").toMap();
                const QVariantMap s = row.value(QStringLiteral("server")).toMap();
                const int id = s.value(QStringLiteral("id")).toInt();
                const qreal y = t->mapToItem(list, QPointF(0, t->height() / 2)).y();
                if (t->isVisible() && !row.value(QStringLiteral("locked")).toBool() &&
                    !row.value(QStringLiteral("selected")).toBool() && id != 0 && id != 4 && y > 0 &&
                    y < list->height()) {
                    tile = t;
                    server = s;
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pickTile(), kWait);
        const int id = server.value(QStringLiteral("id")).toInt();
        const QString expected =
            mt(QStringLiteral("home.statusConnected"),
               {{QStringLiteral("country"), mCountry(server.value(QStringLiteral("name")).toString(),
                                                     server.value(QStringLiteral("title")).toString())}});
        TextLog switchLog(status);
        QVERIFY(c.tap(tile));
        // Choosing a country returns to home; the tunnel goes down and up again, and the status line
        // ends naming the new country.
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(switchLog.seen.contains(mt(QStringLiteral("home.statusConnecting"))), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("homeStatus")), expected, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.app->context().vpn().status(), VpnStatus::connected, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeChip")), kWait);
        QCOMPARE(c.app->context().vpn().serverId(), std::optional<int>(id));
        QVERIFY(c.world.host.trafficIntoTunnel());

        disconnectLeavesNoTunnel(c);
    }

    // Home → routing: a direct site added by Enter and removed, a service on, an application
    // picked, the mode switched, back. Then, connected, two quick changes reconnect once.
    void routingScreenEditsTheRouting() {
        DemoClient c;
        // The product's pause before a reconnect: taps on a loaded machine can be further apart
        // than a shrunk one.
        c.timing.reconnectDebounce = Timing().reconnectDebounce;
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        RoutingController& routing = c.app->context().routing();
        QVERIFY(c.tap(QStringLiteral("homeRouting")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("routingPage"), kWait);

        QVERIFY(c.tap(QStringLiteral("tabSites")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("siteDirectInput")), kWait);
        QVERIFY(c.type(QStringLiteral("siteDirectInput"), QStringLiteral("Example.ORG")));
        QTest::keyClick(c.window(), Qt::Key_Return);
        QCOMPARE(routing.sitesDirect(), QStringList{QStringLiteral("example.org")});
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("siteDirectInput")), QString(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("chipRemove")), kWait);
        QVERIFY(c.tap(QStringLiteral("chipRemove")));
        QVERIFY(routing.sitesDirect().isEmpty());

        QVERIFY(c.tap(QStringLiteral("tabServices")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("service_banks")), kWait);
        QVERIFY(c.tap(QStringLiteral("service_banks")));
        QCOMPARE(routing.servicesDirect(), QStringList{QStringLiteral("banks")});

        QVERIFY(c.tap(QStringLiteral("tabApps")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("pickApps")), kWait);
        QVERIFY(c.tap(QStringLiteral("pickApps")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("pickerRow")), kWait);
        QVERIFY(c.type(QStringLiteral("pickerSearch"), QStringLiteral("teleg")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("pickerRow")), kWait);
        QVERIFY(c.tap(QStringLiteral("pickerRow")));
        QCOMPARE(routing.appsDirect(), QStringList{QStringLiteral("Telegram.Desktop")});
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("pickerRow")), kWait);

        QVERIFY(c.tap(QStringLiteral("modeAllVpn")));
        QVERIFY(routing.allVpn());
        QVERIFY(c.tap(QStringLiteral("pageBack")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);

        // Connected, two changes in a row are applied by one reconnect.
        QVERIFY(c.tap(QStringLiteral("homeRing")));
        QTRY_VERIFY_WITH_TIMEOUT(isConnectedLine(c.text(QStringLiteral("homeStatus"))), kWait);
        const QString conf = QStringLiteral("/vpnapi/api/conf/xray");
        const qsizetype connects = c.world.service.server.requestsTo(conf).size();
        QVERIFY(c.tap(QStringLiteral("homeRouting")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("routingPage"), kWait);
        QVERIFY(c.tap(QStringLiteral("modeSmart")));
        QVERIFY(c.tap(QStringLiteral("modeAllVpn")));
        QVERIFY(c.tap(QStringLiteral("modeSmart")));
        QTRY_VERIFY_WITH_TIMEOUT(c.world.service.server.requestsTo(conf).size() > connects, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.app->context().vpn().status() == VpnStatus::connected, kWait);
        QTest::qWait(int(2 * c.timing.reconnectDebounce.count()));
        QCOMPARE(c.world.service.server.requestsTo(conf).size(), connects + 1);
        QVERIFY(c.tap(QStringLiteral("pageBack")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        disconnectLeavesNoTunnel(c);
    }

    // Account → parental → a device: enabling without a PIN is refused; with a PIN and the
    // hours 22:00–07:00 it saves, and the list shows the device under control.
    void parentalScreensSetADevice() {
        DemoClient c;
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(c.tap(QStringLiteral("navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("accountParental")), kWait);
        QVERIFY(c.press(QStringLiteral("accountParental")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalPage"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("parentalDevice0")), kWait);
        QVERIFY(!c.shown(QStringLiteral("parentalDevice4")));
        QVERIFY(c.tap(QStringLiteral("parentalDevice0")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalEditPage"), kWait);

        QVERIFY(c.tap(QStringLiteral("pcEnabled")));
        QVERIFY(c.press(QStringLiteral("pcSave")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("pcError")), mt(QStringLiteral("pc.errPin")), kWait);

        QVERIFY(c.type(QStringLiteral("pcPin"), QStringLiteral("1234")));
        QVERIFY(c.tap(QStringLiteral("pcWeekdaysSwitch")));
        for (const auto& [button, hours] : {std::pair{"pcWeekdaysFrom", 22}, std::pair{"pcWeekdaysTo", 7}}) {
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QLatin1String(button)), kWait);
            QVERIFY(c.tap(QLatin1String(button)));
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("timeHours")), kWait);
            c.shown(QStringLiteral("timeHours"))->setProperty("currentIndex", hours);
            c.shown(QStringLiteral("timeMinutes"))->setProperty("currentIndex", 0);
            QVERIFY(c.press(QStringLiteral("timeOk")));
            QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("timeHours")), kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("pcWeekdaysOvernight")), kWait);
        QVERIFY(c.press(QStringLiteral("pcSave")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalPage"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("parentalStatus")),
                                  QStringLiteral("Android · ") + mt(QStringLiteral("pc.on")) +
                                      QStringLiteral(" · ") + mt(QStringLiteral("pc.bySchedule")),
                                  kWait);
        const auto list = c.world.service.server.requestsTo(QStringLiteral("/vpnapi/api/web/parental/set"));
        QCOMPARE(list.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(list.first().body).object();
        QCOMPARE(sent.value("schedule").toObject().value("weekdays").toObject(),
                 (QJsonObject{{"from", "22:00"}, {"to", "07:00"}}));
        QCOMPARE(sent.value("pin").toString(), QStringLiteral("1234"));
    }

    // This computer under control, closed now: the banner says when access opens.
    void controlledComputerShowsTheBanner() {
        DemoClient c;
        c.world.service.setControlled(true);
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        const ParentalController& parental = c.app->context().parental();
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("parentalBanner")), kWait);
        QVERIFY(parental.enabled() && !parental.allowedNow());
        QVERIFY(parental.nextAllowedLocal().has_value());
        QCOMPARE(c.text(QStringLiteral("parentalBannerLine")),
                 bannerLine(parental.nextAllowedLocal(), parental.localNow()));
    }

    // Without a tray (offscreen): the first close asks; "Keep running" keeps the window in the
    // taskbar, minimised, and later closes do the same without asking.
    void firstCloseAsksThenKeepsRunning() {
        DemoClient c;
        QVERIFY(c.start());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        c.window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("closeAskTray")), kWait);
        QVERIFY(c.press(QStringLiteral("closeAskTray")));
        QTRY_VERIFY_WITH_TIMEOUT(c.window()->windowStates() & Qt::WindowMinimized, kWait);
        QVERIFY(c.window()->isVisible());
        QCOMPARE(c.app->context().platform().settings.boolean(RootState::kCloseToTrayKey),
                 std::optional<bool>(true));
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("closeAskDialog")), kWait);

        c.window()->showNormal();
        c.window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(c.window()->windowStates() & Qt::WindowMinimized, kWait);
        QVERIFY(!c.shown(QStringLiteral("closeAskTray")));
    }

    // The first start turns autostart on and says so; "Turn off" deletes the task at once, and the
    // note never comes back.
    void firstRunTurnOffRemovesTheTask() {
        DemoClient c;
        c.firstRun = true;
        QVERIFY(c.start());
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("autostartOff")), kWait);
        const SimulatedTaskScheduler::Task task = c.world.host.scheduler.tasks.value(WinAutostart::kTaskName);
        QCOMPARE(task.arguments, QStringLiteral("--minimized"));
        QCOMPARE(task.userId, c.world.host.account);
        QVERIFY(c.press(QStringLiteral("autostartOff")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.world.host.scheduler.tasks.contains(WinAutostart::kTaskName), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("autostartDialog")), kWait);
        QCOMPARE(c.app->context().platform().settings.boolean(WinAutostart::kInitKey),
                 std::optional<bool>(true));
    }
    // The account tab in the demo world: rename the phone and unlink it, sign out another sign-in
    // made over HTTP, and change the e-mail with the code from the demo's mailbox.
    void accountDevicesSessionsAndEmail() {
        DemoClient c;
        QVERIFY(c.start());
        // Another sign-in of the same account, as the site would make it.
        const auto [status, body] =
            fetch(c.world.service.origin() + QStringLiteral("/vpnapi/api/web/auth/email"),
                  QJsonObject{{"email", DemoService::kEmail}, {"password", DemoService::kPassword}});
        QCOMPARE(status, 200);
        const QString otherToken = QJsonDocument::fromJson(body).object().value("token").toString();
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        const std::unique_ptr<TextLog> bar = messages(c);
        QVERIFY(bar);
        openAccount(c);
        if (QTest::currentTestFailed()) {
            return;
        }

        // Rename the phone.
        QVERIFY(c.press(QStringLiteral("acctDeviceRename_2")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctEditField")), kWait);
        QVERIFY(c.type(QStringLiteral("acctEditField"), QStringLiteral("Work phone")));
        QVERIFY(c.press(QStringLiteral("acctEditSave")));
        QTRY_COMPARE_WITH_TIMEOUT(c.textIn(QStringLiteral("acctDevice_2"), QStringLiteral("acctDeviceTitle")),
                                  QStringLiteral("Work phone"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("acctEditField")), kWait);

        // Unlink it.
        QVERIFY(c.press(QStringLiteral("acctDeviceRevoke_2")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctConfirmOk")), kWait);
        QVERIFY(c.press(QStringLiteral("acctConfirmOk")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("acctDevice_2")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(bar->seen.contains(mt(QStringLiteral("acct.deviceRevoked"))), kWait);

        // Sign out on the other devices: the three of the demo and the one made above.
        QCOMPARE(c.text(QStringLiteral("acctSessionsLine")), mOtherSignIns(4));
        QVERIFY(c.press(QStringLiteral("acctLogoutOthers")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctConfirmOk")), kWait);
        QVERIFY(c.press(QStringLiteral("acctConfirmOk")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("acctSessionsLine")),
                                  mt(QStringLiteral("acct.loggedOnlyHere")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(bar->seen.contains(mt(QStringLiteral("acct.revokedN"), {{"n", "4"}})),
                                 kWait);
        QCOMPARE(fetch(c.world.service.origin() + QStringLiteral("/vpnapi/api/web/me"), {}, otherToken).first,
                 401);

        // Change the e-mail with the code from the mailbox.
        const QString address = QStringLiteral("demo.renamed@mirvalo.test");
        QVERIFY(c.press(QStringLiteral("acctProfile_email")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctEmailField")), kWait);
        QVERIFY(c.type(QStringLiteral("acctEmailField"), address));
        QVERIFY(c.press(QStringLiteral("acctEmailPrimary")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctEmailCode")), kWait);
        // Read where a person trying the demo reads it: the service's mailbox page.
        const auto [mailStatus, mailPage] = fetch(c.world.service.origin() + QStringLiteral("/mailbox?to=") +
                                                  QString::fromLatin1(QUrl::toPercentEncoding(address)));
        QCOMPARE(mailStatus, 200);
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(QString::fromUtf8(mailPage));
        QVERIFY(found.hasMatch());
        const QString code = found.captured(1);
        QCOMPARE(code, c.world.service.mailbox.lastCode(address));
        QVERIFY(c.type(QStringLiteral("acctEmailCode"), code));
        QVERIFY(c.press(QStringLiteral("acctEmailPrimary")));
        QTRY_VERIFY_WITH_TIMEOUT(bar->seen.contains(mt(QStringLiteral("acct.emailChanged"))), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("acctProfileValue_email")), address, kWait);
    }

    // Renewal without Telegram: link it first, then the plan sheet over the tab and a plan's page.
    void renewLinksTelegramThenOpensAPlan() {
        DemoClient c;
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        const std::unique_ptr<TextLog> bar = messages(c);
        openAccount(c);
        QVERIFY(c.press(QStringLiteral("acctRenew")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("tgLinkNow")), kWait);
        QVERIFY(!c.shown(QStringLiteral("planTile_standard")));
        QVERIFY(c.press(QStringLiteral("tgLinkNow")));
        // The bot's page opens; the user confirms there.
        const QString botPage = c.world.service.origin() + QStringLiteral("/telegram/link");
        QTRY_VERIFY_WITH_TIMEOUT(!c.links.opened.isEmpty() && c.links.opened.last().startsWith(botPage),
                                 kWait);
        QCOMPARE(browse(c.links.opened.last()), 200);
        QTRY_VERIFY_WITH_TIMEOUT(bar->seen.contains(mt(QStringLiteral("tg.linked"))), kWait);

        QVERIFY(c.press(QStringLiteral("acctRenew")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("planTile_standard")), kWait);
        QVERIFY(c.press(QStringLiteral("planTile_standard")));
        QTRY_COMPARE_WITH_TIMEOUT(c.links.opened.last(),
                                  c.world.service.paymentPage(QStringLiteral("standard")), kWait);
    }

    // Sign out from the account tab, sign in as a fresh account: nothing of the first one shows.
    void signOutThenAnotherAccount() {
        DemoClient c;
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Connected when signing out: the tunnel goes down before the session does.
        QVERIFY(c.tap(QStringLiteral("homeRing")));
        QTRY_VERIFY_WITH_TIMEOUT(isConnectedLine(c.text(QStringLiteral("homeStatus"))), kWait);
        QVERIFY(c.world.host.trafficIntoTunnel());
        openAccount(c);
        QVERIFY(c.shown(QStringLiteral("acctDevice_2")));
        QVERIFY(c.press(QStringLiteral("accountLogout")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        QCOMPARE(c.app->context().vpn().status(), VpnStatus::disconnected);
        c.world.host.syncCore();
        QVERIFY(c.world.host.tunnelAdapterIndexes().isEmpty());
        QVERIFY(!c.world.host.trafficIntoTunnel());
        const std::optional<McoreAdapterState> core = readStandinState();
        QVERIFY(core && !core->running);
        signInByEmail(c, QStringLiteral("new@mirvalo.test"));
        if (QTest::currentTestFailed()) {
            return;
        }
        openAccount(c);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("acctBarLine")), QStringLiteral("new@mirvalo.test"),
                                  kWait);
        QVERIFY(c.shown(QStringLiteral("acctDevicesEmpty")));
        QVERIFY(!c.shown(QStringLiteral("acctDevice_2")));
        QCOMPARE(c.text(QStringLiteral("acctSessionsLine")), mt(QStringLiteral("acct.loggedOnlyHere")));
        QCOMPARE(c.text(QStringLiteral("acctProfileValue_name")), QStringLiteral("—"));
        QCOMPARE(c.text(QStringLiteral("acctProfileValue_phone")), mt(QStringLiteral("acct.notSetM")));
    }

    // The settings cards: palette and language at once and stored, the key copied, Telegram linked
    // and unlinked, and connect on launch taking effect in the next window on the same profile.
    void accountSettingsCards() {
        DemoClient c;
        QVERIFY(c.start());
        signInByEmail(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        const std::unique_ptr<TextLog> bar = messages(c);
        QVERIFY(bar);
        openAccount(c);
        if (QTest::currentTestFailed()) {
            return;
        }
        QSettings stored(c.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

        // The palette changes at once and is stored.
        MColors& colors = c.app->context().colors();
        QVERIFY(c.tap(QStringLiteral("acctTheme_light")));
        QTRY_COMPARE_WITH_TIMEOUT(stored.value(ThemeController::kModeKey).toString(), QStringLiteral("light"),
                                  kWait);
        const QColor light = colors.bg();
        QVERIFY(c.tap(QStringLiteral("acctTheme_dark")));
        QTRY_VERIFY_WITH_TIMEOUT(colors.bg() != light, kWait);
        QCOMPARE(stored.value(ThemeController::kModeKey).toString(), QStringLiteral("dark"));

        // Every text follows the language at once; the system's choice comes back for the next tests.
        const auto signOutLabel = [&c] {
            QQuickItem* button = c.shown(QStringLiteral("accountLogout"));
            return button != nullptr ? button->property("label").toString() : QString();
        };
        QVERIFY(c.tap(QStringLiteral("acctLang_ru")));
        QTRY_COMPARE_WITH_TIMEOUT(signOutLabel(), QStringLiteral("Выйти"), kWait);
        QVERIFY(c.tap(QStringLiteral("acctLang_en")));
        QTRY_COMPARE_WITH_TIMEOUT(signOutLabel(), QStringLiteral("Sign out"), kWait);
        QVERIFY(c.tap(QStringLiteral("acctLang_system")));
        QTRY_VERIFY_WITH_TIMEOUT(!signOutLabel().isEmpty(), kWait);

        // The key reaches the clipboard whole, and only the clipboard.
        const DemoAccount* account = c.world.service.account(DemoService::kEmail);
        QVERIFY(account);
        QVERIFY(c.tap(QStringLiteral("acctCopy_subKey")));
        QTRY_COMPARE_WITH_TIMEOUT(c.clipboard.text(), account->uuid, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(bar->seen.contains(mt(QStringLiteral("acct.copied"),
                                                       {{"what", mt(QStringLiteral("acct.keyWord"))}})),
                                 kWait);

        // Link Telegram through the demo bot's page, then unlink it.
        QVERIFY(c.tap(QStringLiteral("acctTelegramLink")));
        const QString botPage = c.world.service.origin() + QStringLiteral("/telegram/link");
        QTRY_VERIFY_WITH_TIMEOUT(!c.links.opened.isEmpty() && c.links.opened.last().startsWith(botPage),
                                 kWait);
        QCOMPARE(browse(c.links.opened.last()), 200);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctTelegramUnlink")), kWait);
        QVERIFY(c.tap(QStringLiteral("acctTelegramUnlink")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctConfirmOk")), kWait);
        QVERIFY(c.press(QStringLiteral("acctConfirmOk")));
        QTRY_VERIFY_WITH_TIMEOUT(bar->seen.contains(mt(QStringLiteral("acct.tgDetached"))), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctTelegramLink")), kWait);

        // Connect on launch: the next window on the same profile brings the tunnel up by itself.
        QVERIFY(c.tap(QStringLiteral("acctAutoconnect")));
        QTRY_VERIFY_WITH_TIMEOUT(stored.value(MainShell::kAutoconnectKey).toBool(), kWait);
        c.app.reset();
        QVERIFY(c.open());
        QTRY_VERIFY_WITH_TIMEOUT(isConnectedLine(c.text(QStringLiteral("homeStatus"))), kWait);
        QVERIFY(c.world.host.trafficIntoTunnel());
    }

    // A fresh account enters an invite code: a wrong one is refused in the dialog, a friend's is taken.
    void inviteCodeRefusedThenAccepted() {
        DemoClient c;
        QVERIFY(c.start());
        signInByEmail(c, QStringLiteral("new@mirvalo.test"));
        if (QTest::currentTestFailed()) {
            return;
        }
        openAccount(c);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctRefApply")), kWait);
        QVERIFY(c.tap(QStringLiteral("acctRefApply")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctEditField")), kWait);
        QVERIFY(c.type(QStringLiteral("acctEditField"), QStringLiteral("NOPE12")));
        QVERIFY(c.press(QStringLiteral("acctEditSave")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.text(QStringLiteral("acctEditError")).isEmpty(), kWait);
        QVERIFY(c.shown(QStringLiteral("acctEditField")));
        QVERIFY(c.type(QStringLiteral("acctEditField"), QStringLiteral("DEMO7")));
        QVERIFY(c.press(QStringLiteral("acctEditSave")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("acctEditField")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctRefInvited")), kWait);
        QVERIFY(!c.shown(QStringLiteral("acctRefApply")));
    }
};

MIRVALO_TEST_MAIN(TestWindowE2e)
#include "test_window_e2e.moc"
