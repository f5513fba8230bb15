// Signing out takes the tunnel down first: the root with the real engine in its simulated world. The
// next account must find no tunnel, no rules and no key of the previous one.
#include "api/mirvalo_api.h"
#include "app/root_state.h"
#include "auth/session_store.h"
#include "engine/test_windows_world.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QtTest>

using namespace mirvalo;
using test::FakeService;
using test::WindowsWorld;
using Screen = RootState::Screen;

namespace {

enum class Way { shell, emailRequired, rejected };

// The root over the engine's world: the service answers the account and the configuration.
struct SignOutWorld {
    explicit SignOutWorld(bool withEmail) {
        // The product's wait, so that a loaded machine still finishes the disconnect within it.
        w.tp.timing.quitDisconnectWait = 9s;
        w.service.json("GET", QStringLiteral("/api/web/me"),
                       withEmail ? QJsonObject{{"id", 1}, {"email", "a@b.c"}} : QJsonObject{{"id", 1}});
        w.tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok"));
    }

    // What each clearing step saw of the engine and the stored session when it ran.
    QString seen(const QString& step) {
        const bool tokenKept = w.tp.secrets.contains(SessionStore::kTokenKey);
        return QStringLiteral("%1 status=%2 core=%3 token=%4")
            .arg(step, vpnStatusName(w.vpn().status()),
                 w.core.adapterState().running ? QStringLiteral("up") : QStringLiteral("down"),
                 tokenKept ? QStringLiteral("kept") : QStringLiteral("gone"));
    }

    WindowsWorld w;
    SessionStore session{w.tp.secrets, w.tp.settings};
    MirvaloApi api{*w.api, session, *w.deviceId};
    QStringList trace;
    RootState root{api, session, w.tp.timing,
                   RootState::Hooks{
                       .clearParental = [this] { trace << seen(QStringLiteral("clearParental")); },
                       .clearNative = [this] { trace << seen(QStringLiteral("clearNative")); },
                       .tunnelDown = [this] { return w.vpn().disconnectForSignOut(); },
                   }};
};

} // namespace

class TestSignOutTunnel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signOutTakesTheTunnelDownFirst_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("connecting"); // signed out while the connect is still running
        QTest::addColumn<QStringList>("trace");
        const QStringList shell{"clearParental status=disconnected core=down token=kept",
                                "clearNative status=disconnected core=down token=gone"};
        QTest::newRow("main shell, connected") << int(Way::shell) << false << shell;
        QTest::newRow("main shell, connecting") << int(Way::shell) << true << shell;
        QTest::newRow("e-mail required, connected")
            << int(Way::emailRequired) << false
            << QStringList{"clearNative status=disconnected core=down token=gone"};
        // A rejected session keeps the parental rules and the core's state for the next sign-in.
        QTest::newRow("session rejected, connected") << int(Way::rejected) << false << QStringList{};
        QTest::newRow("session rejected, connecting") << int(Way::rejected) << true << QStringList{};
    }
    void signOutTakesTheTunnelDownFirst() {
        QFETCH(int, way);
        QFETCH(bool, connecting);
        QFETCH(QStringList, trace);
        SignOutWorld s(Way(way) != Way::emailRequired);
        s.root.initState();
        QTRY_COMPARE(s.root.screen(),
                     Way(way) == Way::emailRequired ? Screen::EmailRequired : Screen::MainShell);

        std::optional<QCoro::Task<>> running;
        if (connecting) {
            s.w.service.route("GET", QStringLiteral("/api/conf/xray"),
                              FakeService::delayed(LocalReply::text(WindowsWorld::configFor()), 300));
            running.emplace(s.w.vpn().connect(1));
            QVERIFY(s.w.waitUntil([&] { return s.w.service.count(QStringLiteral("/api/conf/xray")) == 1; }));
        } else {
            s.w.connect(1);
            QCOMPARE(s.w.vpn().status(), VpnStatus::connected);
        }

        switch (Way(way)) {
        case Way::shell:
            s.root.shellLogout();
            break;
        case Way::emailRequired:
            s.root.emailLogout();
            break;
        case Way::rejected:
            s.w.service.route("GET", QStringLiteral("/api/web/me"), LocalReply::json("{}", 401));
            s.api.me();
            break;
        }
        QTRY_COMPARE(s.root.screen(), Screen::Onboarding);
        QCOMPARE(s.trace, trace);
        QCOMPARE(s.w.vpn().status(), VpnStatus::disconnected);
        QVERIFY(!s.w.statuses.mid(connecting ? 0 : 2).contains(VpnStatus::connected));
        QVERIFY(!s.w.core.adapterState().running);
        QVERIFY(!s.w.core.adapterState().tunUp);
        QCOMPARE(s.w.engineRoutes(), QStringList());
        QVERIFY(!s.w.tp.secrets.contains(SessionStore::kTokenKey));
        // Nothing comes back for the old account: no key to connect with, no retry armed.
        QCOMPARE(s.w.vpn().uid(), std::nullopt);
        QVERIFY(!s.w.vpn().retryArmed());
        const QStringList log = s.w.engineLog();
        QVERIFY(log.contains(QStringLiteral("=== disconnected ===")));
        if (connecting) {
            QVERIFY(s.w.waitUntil([&] { return running->isReady(); }));
            QVERIFY(log.contains(
                QStringLiteral("connect: сессия отменена — сворачиваюсь, «подключено» не показываю")));
        }
    }

    // While the tunnel goes down the root shows the signing-out face (no shell that could reconnect).
    void theSigningOutFaceShowsMeanwhile() {
        SignOutWorld s(true);
        s.w.core.setDelay(100ms);
        s.root.initState();
        QTRY_COMPARE(s.root.screen(), Screen::MainShell);
        s.w.connect(1);
        s.root.shellLogout();
        QCOMPARE(s.root.screen(), Screen::SigningOut);
        QCOMPARE(s.w.vpn().status(), VpnStatus::disconnecting);
        s.root.shellLogout(); // a second press changes nothing
        QTRY_COMPARE(s.root.screen(), Screen::Onboarding);
        QCOMPARE(s.trace.size(), 2);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestSignOutTunnel)
#include "test_signout_tunnel.moc"
