// The main shell's view over the real model: each request of the model shows its dialog, sheet or
// message, and the buttons run what they name.
#include "app/shell_world.h"
#include "diag/diag_log.h"
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "i18n/mtexts.h"
#include "platform/clipboard.h"
#include "qml_ui.h"
#include "routing/route_mode.h"
#include "support/test_main.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "ui/qml_singletons.h"
#include "ui/screens/diag_send_model.h"
#include "ui/screens/diag_send_rules.h"

#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "support/qml_warnings.h"
#include "support/reveal.h"

// A statically linked QML module is registered through its plugin class, so the class has to be
// named here; without it the `import Mirvalo` in the inline QML of ShellView would not resolve.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kStart = QStringLiteral("/api/web/auth/attach-telegram/start");
const QString kPoll = QStringLiteral("/api/web/auth/attach-telegram/poll");

// The journal's uploader: the service takes the lines after a moment, or refuses them.
QStringList gUploaded;
// The lines are recorded before the wait, so an upload counts as soon as it starts. The 60 ms keep
// it pending long enough for a test to see the busy mark and tap a second time. The list is taken
// by value because the coroutine goes on after its caller has returned.
QCoro::Task<bool> acceptLater(QStringList lines) {
    gUploaded += lines;
    co_await QCoro::sleepFor(std::chrono::milliseconds(60));
    co_return true;
}
// Finishes without waiting and leaves gUploaded alone, so a refused journal counts as no upload.
QCoro::Task<bool> refuse(QStringList) {
    co_return false;
}

// Every item drawn inside `root`, depth first.
QList<QQuickItem*> drawnInside(QQuickItem* root) {
    // Follows the visual tree, not QObject ownership, so it also reaches popup contents, which are
    // drawn in the window's overlay. A null root gives an empty list, which lets callers pass on
    // the result of a failed lookup unchecked.
    QList<QQuickItem*> out;
    if (root) {
        const QList<QQuickItem*> children = root->childItems();
        for (QQuickItem* child : children) {
            // The item goes in before its own descendants, so on each branch a search by name
            // meets the outermost match first.
            out << child << drawnInside(child);
        }
    }
    return out;
}

// The QML singletons, in English, with animations off.
struct Ui : QmlUi {
    Ui()
        : QmlUi(false, QStringLiteral("en")) {}
};

// The shell over the fake service (with the diagnostic journal, which ShellWorld leaves out) and its
// view in a window.
struct ShellView {
    // The order matters: the account is set, the shell loads, and only then is the view built over
    // it. A failure here cannot end the calling test, so the constructor may leave `view` null,
    // and each test starts with QVERIFY(v.view) before it touches anything else.
    explicit ShellView(QJsonObject account = {}) {
        // Message bars stay long enough to be read.
        w.tp.timing.shellBarShort = w.tp.timing.shellBarDefault = w.tp.timing.shellBarLong = 10s;
        w.account(std::move(account));
        // The sign-out callback only counts its calls, and the journal and clipboard are this
        // struct's own members, so tests can read back what the shell did to them.
        w.shell = std::make_unique<MainShell>(MainShell::Deps{
            w.tp.platform(), w.api, w.vpn, w.routing, w.parental, w.notice, w.refInvite, w.opener, w.process,
            PaymentLinks{}, [this] { ++w.logouts; }, &diag, nullptr, &clipboard});
        w.shell->initState();
        // Running out of the 15 seconds only prints a warning and the constructor goes on, so read
        // a later failure together with this line in the log.
        if (!QTest::qWaitFor([this] { return !w.shell->loading(); }, 15000)) {
            qWarning("the main shell did not finish loading");
        }

        // The cast gives null when the QML failed to load or its root is not an item. The result
        // is owned by `view`, and the shell and the tunnel controller are handed over as
        // properties by name.
        view.reset(qobject_cast<QQuickItem*>(
            createInlineQml(engine, "import Mirvalo\nMainShellView {}",
                            {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(w.shell.get())},
                             {QStringLiteral("vpn"), QVariant::fromValue<QObject*>(&w.vpn)}})
                .release()));
        if (!view) {
            return;
        }
        window.resize(420, 760);
        // This sets the visual parent only: the item is drawn in the window, but `view` still owns
        // it.
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(420, 760));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qWarning("the window did not show");
        }
    }

    MainShell& shell() { return *w.shell; }

    // Searches by QObject ownership, which finds the dialogs and sheets themselves: a popup is not
    // a QQuickItem, so item() cannot return it. Needs a non-null view.
    QObject* find(const char* name) const { return view->findChild<QObject*>(QLatin1String(name)); }
    // Controls by name anywhere in the window, the dialogs' and the sheet's included.
    QQuickItem* item(const char* name) const {
        // The walk starts at the window's content and not at `view`, because an open popup draws
        // its controls outside the view. It is repeated on each call, so items created or
        // destroyed since the last one are taken into account.
        const QList<QQuickItem*> items = drawnInside(window.contentItem());
        for (QQuickItem* it : items) {
            if (it->objectName() == QLatin1String(name)) {
                return it;
            }
        }
        return nullptr;
    }
    // `opened` turns true only once the popup is fully open, so tests wait for it with
    // QTRY_VERIFY. A name that is not found reads as not opened.
    bool opened(const char* name) const {
        QObject* popup = find(name);
        return popup && popup->property("opened").toBool();
    }
    // isVisible() also takes the parents into account, so a control in a hidden card is not shown.
    // A control that does not exist yet counts as hidden too.
    bool shown(const char* name) const {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }
    // An empty string means that no message is up: the bar is missing or hidden. Otherwise the
    // first descendant with a `text` property gives the message, whatever its type.
    QString message() const {
        QQuickItem* bar = item("shellMessage");
        if (!bar || !bar->isVisible()) {
            return {};
        }
        const auto texts = bar->findChildren<QQuickItem*>();
        for (QQuickItem* text : texts) {
            if (text->metaObject()->indexOfProperty("text") >= 0) {
                return text->property("text").toString();
            }
        }
        return {};
    }
    // A real mouse click in the middle of the named control.
    bool click(const char* name) { return click(item(name)); }
    // Returns false for a missing or hidden control instead of clicking blindly, so
    // QVERIFY(v.click(...)) also proves that the user could see it.
    bool click(QQuickItem* it) {
        if (!it || !it->isVisible()) {
            return false;
        }
        // Comes before the position is worked out, since a point taken earlier would be wrong if
        // revealing moves the item.
        reveal(it);
        // The mouse event needs window coordinates, so the item's middle is mapped to the scene.
        // An item of 100 by 40 at scene position (20, 60) is clicked at (70, 80).
        const QPoint at = it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
        return true;
    }
    // The servers tab's tile of a locked server.
    QQuickItem* lockedTile() const {
        const QList<QQuickItem*> items = drawnInside(item("serversTab"));
        for (QQuickItem* it : items) {
            if (it->isVisible() && it->property("row").toMap().value(QStringLiteral("locked")).toBool()) {
                return it;
            }
        }
        return nullptr;
    }
    // The texts shown anywhere inside the named item.
    QStringList textsIn(const char* name) const {
        QStringList out;
        const QList<QQuickItem*> children = drawnInside(item(name));
        for (QQuickItem* child : children) {
            if (child->isVisible() && child->inherits("QQuickText")) {
                out << child->property("text").toString();
            }
        }
        return out;
    }

    // Members are destroyed in reverse order, so the view goes before the window, the engine and
    // the shell whose properties it reads. `w` stands before `diag` because the journal is built
    // on its platform.
    Ui ui;
    ShellWorld w;
    DiagLog diag{w.tp.platform()};
    MemoryClipboard clipboard;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

const QJsonObject kLinked{{"telegram_id", 5}};
// Telegram is linked here too, so a test with this account shows that the organisation decides,
// not a missing link.
const QJsonObject kOrg{{"org", QJsonObject{{"name", "Acme"}}}, {"telegram_id", 5}};

} // namespace

// Each test builds its own ShellView, acts on the shell, the fakes or a real control, and then
// waits with the QTRY_ macros, since QML follows the model through the event loop. Comparing
// gWarnings with an empty list at the end makes a test fail on QML warnings even when the visible
// result is right.
class TestShellDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Qt Quick Controls fixes its style when its first type is loaded, so this has to run
        // before any test creates a view.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        installWarningCollector();
    }
    void cleanupTestCase() { removeWarningCollector(); }
    // Runs before each data row as well, so warnings of one row are not blamed on the next.
    void init() { gWarnings.clear(); }

    void renewShowsOneThing_data() {
        QTest::addColumn<QJsonObject>("account");
        QTest::addColumn<QString>("shows");
        QTest::newRow("organisation: the renewed-by message") << kOrg << "message";
        QTest::newRow("no Telegram: link it first") << QJsonObject{} << "tgLinkFirstDialog";
        QTest::newRow("Telegram linked: the plans") << kLinked << "planSheet";
    }
    void renewShowsOneThing() {
        QFETCH(QJsonObject, account);
        QFETCH(QString, shows);
        ShellView v(account);
        QVERIFY(v.view);
        // The message is a bar in the window and not a popup, so it needs another check than the
        // two dialogs.
        const bool message = shows == QLatin1String("message");
        v.shell().onRenew();
        if (message) {
            QTRY_COMPARE(v.message(), QStringLiteral("Access is renewed by Acme — you don't need to pay."));
        } else {
            QTRY_VERIFY(v.opened(qPrintable(shows)));
            QVERIFY(v.message().isEmpty());
        }
        // Both popups are checked in each row: the expected one must be open and the other one
        // closed. In the message row both must be closed.
        QCOMPARE(v.opened("tgLinkFirstDialog"), shows == QLatin1String("tgLinkFirstDialog"));
        QCOMPARE(v.opened("planSheet"), shows == QLatin1String("planSheet"));
        QCOMPARE(gWarnings, QStringList());
    }

    void badgeOfAPaidPlanRenews() {
        // Telegram is linked, so the renewal started by the badge goes straight to the plans and
        // not to the dialog about linking.
        ShellView v(QJsonObject{{"telegram_id", 5}, {"plan", "basic"}});
        QVERIFY(v.view);
        QVERIFY(v.click("homeBadge"));
        QTRY_VERIFY(v.opened("planSheet"));
    }

    void planTileOpensItsLink_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("link");
        // The expected links come from a default PaymentLinks, the same value ShellView gives the
        // shell, so a changed address needs no edit here.
        QTest::newRow("basic") << "planTile_basic" << PaymentLinks{}.basic;
        QTest::newRow("family") << "planTile_family" << PaymentLinks{}.family;
    }
    void planTileOpensItsLink() {
        QFETCH(QString, tile);
        QFETCH(QString, link);
        ShellView v(QJsonObject{{"telegram_id", 5}, {"plan", "standard"}});
        QVERIFY(v.view);
        v.shell().onRenew();
        QTRY_VERIFY(v.opened("planSheet"));
        // Standard is this account's own plan; Basic has no badge.
        QCOMPARE(v.textsIn("planTile_standard"),
                 (QStringList{"Стандарт", "Your plan", "3 устройства", "от 330 ₽/мес"}));
        QVERIFY(!v.shown("planBadge_basic"));
        QVERIFY(v.shown("planBadge_family"));

        QVERIFY(v.click(qPrintable(tile)));
        // The link must have gone out by the time the click returns, while the closing of the
        // sheet is waited for.
        QCOMPARE(v.w.opener.opened, QStringList{link});
        QTRY_VERIFY(!v.opened("planSheet"));
        QCOMPARE(gWarnings, QStringList());
    }

    // A payment page the system could not open: a dialog over the tab shows it with Copy; closed,
    // the offer goes, and the next link that fails shows again.
    void unopenedPlanLinkCanBeCopied() {
        ShellView v(QJsonObject{{"telegram_id", 5}, {"plan", "standard"}});
        QVERIFY(v.view);
        // The system now refuses links; the fake still gets the call but answers that nothing
        // opened.
        v.w.opener.accept = false;
        // The second round proves that closing the dialog cleared the offer: the same link fails
        // again and must bring the dialog back.
        for (int round = 0; round < 2; ++round) {
            v.shell().onRenew();
            QTRY_VERIFY(v.opened("planSheet"));
            QVERIFY(v.click("planTile_family"));
            QTRY_VERIFY(v.opened("linkCopyDialog"));
            QVERIFY(v.textsIn("shellLinkCopy").contains(PaymentLinks{}.family));
            QVERIFY(v.click("linkCopy"));
            QCOMPARE(v.clipboard.text(), PaymentLinks{}.family);
            QVERIFY(v.click("linkCopyClose"));
            QTRY_VERIFY(!v.opened("linkCopyDialog"));
            QCOMPARE(v.shell().unopened()->link(), QString());
            // Empties the clipboard so that the next round cannot pass on the text copied in this
            // one.
            v.clipboard.setText(QString());
        }
        QCOMPARE(gWarnings, QStringList());
    }

    void planSheetClosesOnEscape() {
        ShellView v(kLinked);
        QVERIFY(v.view);
        v.shell().onRenew();
        QTRY_VERIFY(v.opened("planSheet"));
        // The key goes to the window, as from a real keyboard, and the open sheet has to pick it
        // up. Closing this way must not open a payment page, which the last check covers.
        QTest::keyClick(&v.window, Qt::Key_Escape);
        QTRY_VERIFY(!v.opened("planSheet"));
        QVERIFY(v.w.opener.opened.isEmpty());
    }

    // The shell shows that it waits while the linking polls; the waiting ends with the linking.
    void linkingShowsItsWait() {
        ShellView v;
        QVERIFY(v.view);
        v.w.service.json("POST", kStart,
                         QJsonObject{{"deep_link", "https://t.me/mirvalo_bot?start=n1"}, {"nonce", "n1"}});
        // The answers are set before the linking starts, because it asks for them right away.
        // "pending" keeps the shell polling until the test changes the answer.
        v.w.service.json("POST", kPoll, QJsonObject{{"status", "pending"}});
        QVERIFY(!v.shown("shellLinking"));
        v.shell().attachTelegram();
        QTRY_VERIFY(v.shown("shellLinking"));
        QVERIFY(v.textsIn("shellLinking").contains(mt(QStringLiteral("auth.tgWaiting"))));
        // Replaces the answer on the same path, so one of the next polls ends the linking. The
        // message is awaited first; by then the waiting state must already be gone.
        v.w.service.json("POST", kPoll, QJsonObject{{"status", "expired"}});
        QTRY_COMPARE(v.message(), mt(QStringLiteral("tg.expired")));
        QVERIFY(!v.shell().linking());
        QVERIFY(!v.shown("shellLinking"));
        QCOMPARE(gWarnings, QStringList());
    }

    void linkFirstDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("starts");
        // `starts` is the number of requests that should begin a linking: none after Later, one
        // after Link.
        QTest::newRow("Later closes") << "tgLinkLater" << 0;
        QTest::newRow("Link runs the linking") << "tgLinkNow" << 1;
    }
    void linkFirstDialog() {
        QFETCH(QString, button);
        QFETCH(int, starts);
        ShellView v;
        QVERIFY(v.view);
        v.w.service.json("POST", kStart,
                         QJsonObject{{"deep_link", "https://t.me/mirvalo_bot?start=n1"}, {"nonce", "n1"}});
        v.w.service.json("POST", kPoll, QJsonObject{{"status", "ok"}});
        v.shell().onRenew();
        QTRY_VERIFY(v.opened("tgLinkFirstDialog"));
        QCOMPARE(v.find("tgLinkFirstDialog")->property("title").toString(),
                 mt(QStringLiteral("tg.linkFirstTitle")));

        QVERIFY(v.click(qPrintable(button)));
        QTRY_VERIFY(!v.opened("tgLinkFirstDialog"));
        if (starts == 0) {
            // Nothing visible marks a request that should not come, so the test gives an unwanted
            // one 50 ms to arrive before it counts.
            QTest::qWait(50);
        } else {
            // This message comes at the end of the linking, so the opened link and the request
            // count are final once it shows.
            QTRY_COMPARE(v.message(), mt(QStringLiteral("tg.linked")));
            QCOMPARE(v.w.opener.opened, QStringList{"https://t.me/mirvalo_bot?start=n1"});
        }
        QCOMPARE(v.w.service.count(kStart), starts);
        // The plan sheet never comes in between.
        QVERIFY(!v.opened("planSheet"));
        QCOMPARE(gWarnings, QStringList());
    }

    void lockedServer_data() {
        QTest::addColumn<QJsonObject>("account");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("personal") << QJsonObject{} << mt(QStringLiteral("servers.lockedBody")) << true;
        QTest::newRow("organisation") << QJsonObject{{"org", QJsonObject{{"name", "Acme"}}}}
                                      << mt(QStringLiteral("servers.lockedBodyOrg")) << false;
    }
    void lockedServer() {
        QFETCH(QJsonObject, account);
        QFETCH(QString, body);
        QFETCH(bool, upgrade);
        // Server 7 is the only locked one, and the dialog's title is expected to be its country,
        // Finland.
        account["servers_locked"] = ShellWorld::serverList({7});
        ShellView v(account);
        QVERIFY(v.view);
        v.shell().onLockedServer(7);
        QTRY_VERIFY(v.opened("lockedDialog"));
        QObject* dialog = v.find("lockedDialog");
        QCOMPARE(dialog->property("title").toString(),
                 mCountry(QStringLiteral("fi"), QStringLiteral("Finland")));
        QCOMPARE(dialog->property("text").toString(), body);
        QVERIFY(v.shown("lockedClose"));
        // In an organisation the dialog offers only Close, as its members cannot change the plan
        // themselves.
        QCOMPARE(v.shown("lockedUpgrade"), upgrade);

        if (upgrade) {
            // "Change plan" renews: without a linked Telegram, that asks to link it first.
            QVERIFY(v.click("lockedUpgrade"));
            QTRY_VERIFY(v.opened("tgLinkFirstDialog"));
        } else {
            QVERIFY(v.click("lockedClose"));
        }
        QTRY_VERIFY(!v.opened("lockedDialog"));
        QCOMPARE(gWarnings, QStringList());
    }

    void lockedTileInTheServersTabOpensTheDialog() {
        ShellView v(QJsonObject{{"servers", ShellWorld::serverList({0, 4, 1, 2, 3})},
                                {"servers_locked", ShellWorld::serverList({7})}});
        QVERIFY(v.view);
        v.shell().setTab(1);
        QTRY_VERIFY(v.shown("serversList"));
        QQuickItem* locked = nullptr;
        // The tile may be created some time after the tab shows, so the search is repeated inside
        // the wait, and the pointer of the successful try is kept for the click.
        QTRY_VERIFY((locked = v.lockedTile()) != nullptr);
        QVERIFY(v.click(locked));
        QTRY_VERIFY(v.opened("lockedDialog"));
        QCOMPARE(gWarnings, QStringList());
    }

    void evictionDialogReclaims() {
        ShellView v;
        QVERIFY(v.view);
        // The fake tunnel reports that another device took the place. The dialog must follow from
        // that alone, with no call to the shell.
        v.w.vpn.evict(QStringLiteral("android"));
        QTRY_VERIFY(v.opened("evictDialog"));
        QVERIFY(v.click("evictReclaim"));
        QTRY_VERIFY(!v.opened("evictDialog"));
        QVERIFY(!v.shell().evictDialogOpen());
        // Taking the place back means connecting again, and exactly once.
        QTRY_COMPARE(v.w.vpn.count(QStringLiteral("connect")), 1);
        QCOMPARE(gWarnings, QStringList());
    }

    void diagCardFollowsTheJournal_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("sent") << true;
        QTest::newRow("refused") << false;
    }
    void diagCardFollowsTheJournal() {
        QFETCH(bool, accepted);
        ShellView v;
        QVERIFY(v.view);
        v.diag.setUploader(accepted ? DiagLog::Uploader(acceptLater) : DiagLog::Uploader(refuse));
        // The card stays hidden until the journal is switched on, even with an uploader set.
        QVERIFY(!v.shown("homeDiagSend"));

        v.diag.enable();
        QTRY_VERIFY(v.shown("homeDiagSend"));
        QVERIFY(v.textsIn("homeDiagSend")
                    .contains(QStringLiteral("Diagnostics until ") + diagUntilText(v.diag.until())));
        // The list is global and outlives a data row. Clearing it just before the tap makes the
        // count below cover this sending only.
        gUploaded.clear();

        QVERIFY(v.click("homeDiagSend"));
        if (accepted) {
            // Busy while the upload runs; a second tap meanwhile sends nothing more.
            QVERIFY(v.shown("diagSendBusy"));
            QVERIFY(v.click("homeDiagSend"));
        }
        // Waits for any message and compares it afterwards, so a wrong text fails at once and is
        // printed, instead of running into the timeout.
        QTRY_VERIFY(!v.message().isEmpty());
        QCOMPARE(v.message(), mt(accepted ? QStringLiteral("diag.sent") : QStringLiteral("diag.sendFail")));
        QVERIFY(!v.shown("diagSendBusy"));
        // Counts the recorded lines with this phrase. Two taps that both sent would record it more
        // than once; a refused upload records nothing.
        QCOMPARE(gUploaded.filter(QStringLiteral("журнал вручную")).size(), accepted ? 1 : 0);

        // Runs the switching off to its end in a local event loop, so the journal is off before
        // the card is checked.
        QCoro::waitFor(v.diag.disable(false));
        QTRY_VERIFY(!v.shown("homeDiagSend"));
        QCOMPARE(gWarnings, QStringList());
    }

    void routingCardFollowsTheController() {
        ShellView v;
        QVERIFY(v.view);
        const QString allTraffic = mt(QStringLiteral("home.allTraffic"));
        QVERIFY(!v.textsIn("homeRouting").contains(allTraffic));
        // The mode is changed on the controller and not through the shell, so the card has to
        // listen to the controller itself.
        v.w.routing.setMode(RouteMode::allVpn);
        QTRY_VERIFY(v.textsIn("homeRouting").contains(allTraffic));
        v.w.routing.setMode(RouteMode::smart);
        QTRY_VERIFY(!v.textsIn("homeRouting").contains(allTraffic));
        QCOMPARE(gWarnings, QStringList());
    }

    void supportAndSignOutAreReachable() {
        ShellView v;
        QVERIFY(v.view);
        // The signal is declared in QML and has no C++ member to point to, so the spy needs the
        // text form.
        QSignalSpy support(v.view.get(), SIGNAL(supportRequested()));
        QVERIFY(v.click("homeSupport"));
        QCOMPARE(support.size(), 1);
        v.shell().setTab(3);
        QTRY_VERIFY(v.shown("accountLogout"));
        QVERIFY(v.click("accountLogout"));
        QCOMPARE(v.w.logouts, 1);
        QCOMPARE(gWarnings, QStringList());
    }
};

MIRVALO_TEST_MAIN(TestShellDialogs)
#include "test_shell_dialogs.moc"
