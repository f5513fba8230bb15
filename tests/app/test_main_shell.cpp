// The main shell model: loading, selection, the tunnel's events and the routing reconnect.
#include "app/main_shell_rules.h"
#include "app/root_state.h"
#include "i18n/mstrings.h"
#include "shell_world.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Keeps the order of the list, so comparing ids also checks how the servers are sorted.
QList<int> ids(const QList<ServerItem>& servers) {
    QList<int> list;
    for (const ServerItem& s : servers) {
        list << s.id;
    }
    return list;
}

// The text is the first argument of messageRequested; the others are ignored here.
QStringList messages(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& args : spy) {
        texts << args.value(0).toString();
    }
    return texts;
}

} // namespace

// Each test has its own ShellWorld: it sets the service's answers and the settings, starts the
// shell, then acts on the tunnel, the routing or the shell. Results are read from the shell, the
// tunnel's call log, the request counts and the message signal.
class TestMainShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void unreachableServiceKeepsFallbackAndErrorUntilALaterLoad() {
        ShellWorld w;
        // With both the account and the server list out of reach, only the built-in entries are
        // left. They lack id 7, which is how the later load is told apart.
        w.service.drop("GET", QStringLiteral("/api/web/me"));
        w.service.drop("GET", QStringLiteral("/servers"));
        MainShell& shell = w.started();
        QCOMPARE(ids(shell.servers()), (QList<int>{0, 4, 1, 2, 3}));
        QCOMPARE(shell.errorText(), QStringLiteral("Could not load your account details"));
        QVERIFY(!shell.hasAccount());
        // Three tries, each sent on every base before it fails.
        QVERIFY(w.service.count(QStringLiteral("/api/web/me")) >= 9);

        // A pull to refresh that fails again keeps the text.
        QSignalSpy loading(&shell, &MainShell::loadingChanged);
        QCoro::waitFor(shell.refresh());
        QCOMPARE(shell.errorText(), QStringLiteral("Could not load your account details"));
        QCOMPARE(loading.size(), 0); // loading went false once and stays

        w.account();
        QCoro::waitFor(shell.refresh());
        QVERIFY(shell.error() == std::nullopt);
        QCOMPARE(ids(shell.servers()), (QList<int>{0, 4, 1, 2, 3, 7}));
        // The load passes the account's uuid on to the tunnel.
        QCOMPARE(w.vpn.uid(), std::optional<QString>(QStringLiteral("u-1")));
    }

    void passingFailureAfterALoadKeepsTheOldData() {
        ShellWorld w;
        w.account();
        MainShell& shell = w.started();
        QVERIFY(shell.hasAccount());
        // The service now answers 503. Since an account is already held, the refresh keeps it and
        // sets no error, unlike a first load that fails.
        w.meFails();
        QCoro::waitFor(shell.refresh());
        QVERIFY(shell.hasAccount());
        QVERIFY(shell.error() == std::nullopt);
        QCOMPARE(shell.servers().size(), 6);
    }

    // The stored id is checked against the fallback list at start, before the account is known. So
    // 7 gives 0 although the loaded list has it, and the load then keeps 0 because that entry is
    // there as well.
    void restoredSelection_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("atStart");
        QTest::addColumn<int>("afterLoad");
        QTest::newRow("fallback id") << 3 << 3 << 3;
        // Not among the fallback entries: not restored, and the load keeps the automatic choice.
        QTest::newRow("unknown to the fallback list") << 7 << 0 << 0;
        // -1 means that nothing is written to the settings.
        QTest::newRow("nothing stored") << -1 << 0 << 0;
    }
    void restoredSelection() {
        QFETCH(int, stored);
        QFETCH(int, atStart);
        QFETCH(int, afterLoad);
        ShellWorld w;
        w.account();
        if (stored >= 0) {
            w.tp.settings.setInteger(MainShell::kSelectedServerKey, stored);
        }
        // start() does not wait for the load, so the next check sees the choice made from the
        // fallback list alone.
        MainShell& shell = w.start();
        QCOMPARE(shell.currentId(), atStart);
        QTRY_VERIFY(!shell.loading());
        QCOMPARE(shell.currentId(), afterLoad);
    }

    void selectionMissingFromTheLoadedListFallsToTheFirst() {
        ShellWorld w;
        w.account({{"servers", ShellWorld::serverList({1, 2})}});
        // 3 is a fallback entry and is restored at first; the loaded list holds only 1 and 2, so
        // the choice moves to its first entry, 1.
        w.tp.settings.setInteger(MainShell::kSelectedServerKey, 3);
        MainShell& shell = w.started();
        QCOMPARE(shell.currentId(), 1);
    }

    void followsTheServerTheTunnelRuns() {
        ShellWorld w;
        w.account();
        w.tp.settings.setInteger(MainShell::kSelectedServerKey, 2);
        // The tunnel is already up on 3 before the shell exists. That beats the stored 2, and the
        // setting is rewritten to match.
        w.vpn.set(VpnStatus::connected, 3);
        MainShell& shell = w.started();
        QCOMPARE(shell.currentId(), 3);
        QCOMPARE(w.tp.settings.integer(MainShell::kSelectedServerKey), std::optional<qint64>(3));
    }

    void selectingAServer() {
        ShellWorld w;
        w.account();
        MainShell& shell = w.started();
        // Moves off the first tab, so that the return to it on a selection can be seen.
        shell.setTab(1);
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        shell.selectServer(4);
        QCOMPARE(shell.currentId(), 4);
        QCOMPARE(shell.tab(), 0);
        QCOMPARE(w.tp.settings.integer(MainShell::kSelectedServerKey), std::optional<qint64>(4));
        QCOMPARE(bar.size(), 1);
        // Entry 4 is the one for access to Russia, and choosing it brings this warning.
        QCOMPARE(bar[0][0].toString(), mt(QStringLiteral("shell.ruAccessWarning")));
        QCOMPARE(bar[0][2].toBool(), true);
        QCOMPARE(w.vpn.count(QStringLiteral("switchTo")), 0); // disconnected

        // Once connected, a selection goes to the tunnel at once. The message count stays at 1, as
        // entry 2 has no warning.
        w.vpn.set(VpnStatus::connected, 4);
        shell.selectServer(2);
        QCOMPARE(w.vpn.calls.last(), QStringLiteral("switchTo 2"));
        QCOMPARE(bar.size(), 1);
    }

    void evictionDialogShowsOnceAtATime() {
        ShellWorld w;
        w.account();
        MainShell& shell = w.started();
        QSignalSpy dialog(&shell, &MainShell::evictDialogChanged);
        w.vpn.evict(QStringLiteral("android"));
        QVERIFY(shell.evictDialogOpen());
        QVERIFY(shell.evictBody().contains(QStringLiteral("(Android)")));
        // A second eviction while it is open shows nothing new.
        w.vpn.evict(QStringLiteral("ios"));
        QCOMPARE(dialog.size(), 1);
        // Closing with false only dismisses: the tunnel's evicted state is cleared as well, which
        // lets a later eviction open the dialog again.
        shell.closeEvictDialog(false);
        QVERIFY(!shell.evictDialogOpen());
        QVERIFY(!w.vpn.evicted());
        // After it closed, a new eviction shows it again; an empty party reads "another device".
        w.vpn.evict(QString());
        QVERIFY(shell.evictDialogOpen());
        QVERIFY(shell.evictBody().contains(mt(QStringLiteral("notice.deviceOther"))));
        // Closing with true connects to the current selection, so 1 is chosen first to make the
        // expected call certain.
        shell.selectServer(1);
        shell.closeEvictDialog(true);
        QCOMPARE(w.vpn.calls.last(), QStringLiteral("connect 1"));
        QVERIFY(!shell.evictDialogOpen());
    }

    void routingChangesWhileConnectedReconnectOnce() {
        ShellWorld w;
        w.account();
        MainShell& shell = w.started();
        // Set after loading and before the changes, since only a change under a running tunnel
        // asks for a reconnect.
        w.vpn.set(VpnStatus::connected, 0);
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        w.routing.addSite(QStringLiteral("example.org"), false);
        w.routing.addApp(QStringLiteral("game.exe"), true);
        QTRY_COMPARE(w.vpn.count(QStringLiteral("switchTo")), 1);
        // Five debounce periods are enough for a second reconnect to appear if the two changes
        // were not joined into one.
        QTest::qWait(int(w.tp.timing.reconnectDebounce.count()) * 5);
        QCOMPARE(w.vpn.count(QStringLiteral("switchTo")), 1);
        QCOMPARE(messages(bar), QStringList{mt(QStringLiteral("shell.applyingRouting"))});
        QVERIFY(shell.exclSig().contains(QStringLiteral("example.org")));
    }

    void routingChangeWhileDisconnectedOnlyUpdatesTheSignature() {
        ShellWorld w;
        w.account();
        MainShell& shell = w.started();
        const QString before = shell.exclSig();
        w.routing.addSite(QStringLiteral("example.org"), true);
        // The signature follows the change at once, without waiting for the debounce.
        QVERIFY(shell.exclSig() != before);
        QTest::qWait(int(w.tp.timing.reconnectDebounce.count()) * 5);
        QCOMPARE(w.vpn.calls, QStringList{});
        // Connecting later needs no extra reconnect.
        QCoro::waitFor(w.vpn.connect(0));
        QTest::qWait(int(w.tp.timing.reconnectDebounce.count()) * 5);
        QCOMPARE(w.vpn.count(QStringLiteral("switchTo")), 0);
    }

    void signatureHoldsModeListsAndParental() {
        ShellWorld w;
        w.account();
        MainShell& shell = w.started();
        w.routing.addApp(QStringLiteral("a.exe"), false);
        w.routing.addApp(QStringLiteral("b.exe"), false);
        w.routing.addSite(QStringLiteral("x.org"), true);
        // The signature has seven fields split by "|", with list entries joined by commas. Adding
        // two apps with false fills field 1 as "a.exe,b.exe", and a site added with true lands in
        // field 4. The parental signature comes last.
        const QStringList parts = exclusionSignature(w.routing, w.parental.sig()).split(QLatin1Char('|'));
        QCOMPARE(shell.exclSig(), parts.join(QLatin1Char('|')));
        QCOMPARE(parts.size(), 7);
        QCOMPARE(parts[0], QStringLiteral("smart"));
        QCOMPARE(parts[1], QStringLiteral("a.exe,b.exe"));
        QCOMPARE(parts[4], QStringLiteral("x.org"));
        QCOMPARE(parts[6], w.parental.sig());
    }

    void deviceNoticeAfterConnecting() {
        ShellWorld w;
        w.account();
        // The device row must carry this installation's own id for the notice to concern it.
        const QString me = w.deviceId.get();
        w.service.json("GET", QStringLiteral("/api/web/devices"),
                       QJsonObject{{"slots", 3},
                                   {"items", QJsonArray{QJsonObject{
                                                 {"id", 1}, {"device_id", me}, {"notice", "evicted"}}}}});
        w.service.json("POST", QStringLiteral("/api/web/devices/ack"), QJsonObject{{"ok", true}});
        MainShell& shell = w.started();
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        // A connection that drops before the pause is over asks nothing.
        w.vpn.set(VpnStatus::connected, 0);
        w.vpn.set(VpnStatus::disconnected);
        // Waits ten times the delay, so a check still pending from the dropped connection would
        // have reached the service by now.
        QTest::qWait(int(w.tp.timing.deviceNoticeDelay.count()) * 10);
        QCOMPARE(w.service.count(QStringLiteral("/api/web/devices")), 0);
        w.vpn.set(VpnStatus::connected, 0);
        QTRY_COMPARE(bar.size(), 1);
        // The 3 in the text is the "slots" value of the devices answer.
        QCOMPARE(bar[0][0].toString(),
                 mt(QStringLiteral("acct.evicted"), {{QStringLiteral("n"), QStringLiteral("3")}}));
        QTRY_COMPARE(w.service.count(QStringLiteral("/api/web/devices/ack")), 1);
    }

    void resumeRefreshesAtMostOncePerMinute() {
        ShellWorld w;
        w.account();
        // The manual clock moves only through advanceMs, so the time the test really takes does
        // not count towards the gap.
        w.tp.timing.resumeRefreshMinGap = 60s; // compared against the manual clock
        MainShell& shell = w.started();
        const int before = w.service.count(QStringLiteral("/api/web/me"));
        // A refresh ends with the parental record.
        const auto resumed = [&w, &shell](int refreshes) {
            const int parental = w.service.count(QStringLiteral("/api/web/parental/self"));
            shell.onResume();
            if (refreshes > 0) {
                QTRY_VERIFY(w.service.count(QStringLiteral("/api/web/parental/self")) > parental);
            } else {
                QTest::qWait(50);
            }
        };
        // The first resume refreshes although the load has just ended: the load does not open the
        // gap.
        resumed(1);
        w.tp.clock.advanceMs(30'000);
        resumed(0);
        QCOMPARE(w.service.count(QStringLiteral("/api/web/me")), before + 1);
        // 30 s and 30 s make exactly the 60 s gap, which is already enough for the next refresh.
        w.tp.clock.advanceMs(30'000);
        resumed(1);
        QCOMPARE(w.service.count(QStringLiteral("/api/web/me")), before + 2);
    }

    void autoconnectRunsOncePerProcess() {
        ShellWorld w;
        w.account();
        w.tp.settings.setBoolean(MainShell::kAutoconnectKey, true);
        w.tp.settings.setInteger(MainShell::kSelectedServerKey, 2);
        w.started();
        QTRY_COMPARE(w.vpn.count(QStringLiteral("connect")), 1);
        QCOMPARE(w.vpn.calls.last(), QStringLiteral("connect 2"));
        // A new shell after a new sign-in does not connect again.
        w.vpn.set(VpnStatus::disconnected);
        // The old shell goes first, while the process state stays in the world and remembers that
        // the autoconnect was done.
        w.shell.reset();
        w.started();
        QTest::qWait(50);
        QCOMPARE(w.vpn.count(QStringLiteral("connect")), 1);
    }

    void autoconnectWaitsForTheAccount() {
        ShellWorld w;
        w.meFails();
        w.tp.settings.setBoolean(MainShell::kAutoconnectKey, true);
        // started() returns once loading ends, here with a failure and no account, so nothing
        // connects yet.
        MainShell& shell = w.started();
        QVERIFY(!shell.hasAccount());
        w.account();
        // The test asks for no refresh: the shell reloads the account by itself, and the connect
        // follows from that.
        QTRY_COMPARE(w.vpn.count(QStringLiteral("connect")), 1);
    }

    void autoconnectOffLeavesTheTunnelAlone() {
        ShellWorld w;
        w.account();
        w.started();
        QTest::qWait(int(w.tp.timing.accountReloadPeriod.count()) * 3);
        QCOMPARE(w.vpn.calls, QStringList{});
        // The one chance per process is used up even with the setting off.
        QVERIFY(w.process.autoconnectDone);
    }

    void parentalRefreshOnItsPeriod() {
        ShellWorld w;
        w.account();
        // Shortened before the start so that the shell's timer takes it.
        w.tp.timing.parentalRefreshPeriod = 20ms;
        w.started();
        // A single request could come from the load itself, so three are awaited to show that the
        // refresh repeats.
        QTRY_VERIFY(w.service.count(QStringLiteral("/api/web/parental/self")) >= 3);
    }

    void inviteCodeResult_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("kept");
        QTest::newRow("accepted") << QJsonObject{{"ok", true}, {"reason", "applied"}} << 200
                                  << mt(QStringLiteral("acct.refApplied")) << false;
        QTest::newRow("refused") << QJsonObject{{"ok", false}, {"reason", "own_code"}} << 200
                                 << refReasonText(QStringLiteral("own_code"), QStringLiteral("14")) << false;
        // Only an answer from the service settles a code, whether accepted or refused. A 503 shows
        // no message and keeps the code.
        QTest::newRow("service down") << QJsonObject{} << 503 << QString() << true;
    }
    void inviteCodeResult() {
        QFETCH(QJsonObject, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, kept);
        ShellWorld w;
        w.account();
        w.refInvite.save(QStringLiteral("abc123"));
        w.service.json("POST", QStringLiteral("/api/web/referral/apply"), answer, status);
        // start() is used so that the spy is attached before the load ends; after started() the
        // message could already have gone by.
        MainShell& shell = w.start();
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        QTRY_VERIFY(!shell.loading());
        QTRY_COMPARE(w.service.count(QStringLiteral("/api/web/referral/apply")) > 0, true);
        // The count grows when the request arrives, so the shell needs a moment more to handle the
        // answer.
        QTest::qWait(20);
        QCOMPARE(messages(bar), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(w.refInvite.pending().has_value(), kept);
    }

    void backAndTrayToggle() {
        ShellWorld w;
        w.account();
        MainShell& shell = w.started();
        shell.setTab(3);
        // false means the shell used the step itself by returning to the first tab; true means it
        // was there already and had nothing to go back to.
        QVERIFY(!shell.back());
        QCOMPARE(shell.tab(), 0);
        QVERIFY(shell.back());

        shell.selectServer(1);
        // The shell answers the tray through the shared process object, and true says that a shell
        // took the call.
        QVERIFY(w.process.trayToggle());
        QCOMPARE(w.vpn.calls.last(), QStringLiteral("toggle 1"));
        w.vpn.set(VpnStatus::connecting, 1);
        // A toggle while connecting is ignored, so the count below stays at 1.
        w.process.trayToggle();
        QCOMPARE(w.vpn.count(QStringLiteral("toggle")), 1);
        // Gone with the shell.
        w.shell.reset();
        QVERIFY(!w.process.trayToggle());
    }

    void shellLivesWhileTheMainFaceIsShown() {
        ShellWorld w;
        w.account();
        RootState::Hooks hooks;
        // Here the root makes the shell. started() is not called, so w.shell stays empty and the
        // tray can only reach the root's shell.
        hooks.makeShell = [&w] {
            return std::make_unique<MainShell>(MainShell::Deps{w.tp.platform(),
                                                               w.api,
                                                               w.vpn,
                                                               w.routing,
                                                               w.parental,
                                                               w.notice,
                                                               w.refInvite,
                                                               w.opener,
                                                               w.process,
                                                               PaymentLinks{},
                                                               {}});
        };
        RootState root(w.api, w.session, w.tp.timing, hooks);
        QVERIFY(root.shell() == nullptr);
        root.initState();
        QTRY_VERIFY(root.shell() != nullptr);
        // The pointer owns nothing and turns null when the shell is deleted, which lets the test
        // see the deletion.
        QPointer<MainShell> shell(root.shell());
        QTRY_VERIFY(shell->hasAccount());
        QVERIFY(w.process.trayToggle());
        root.shellLogout();
        QTRY_COMPARE(root.screen(), RootState::Screen::Onboarding);
        QVERIFY(root.shell() == nullptr);
        // The root lets go of the shell first and the object may be deleted a little later, so
        // this is polled.
        QTRY_VERIFY(shell.isNull());
        QVERIFY(!w.process.trayToggle());
    }

    void badge_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("acts");
        QTest::newRow("standard") << QJsonObject{} << QStringLiteral("Standard") << true;
        QTest::newRow("trial") << QJsonObject{{"is_trial", true}} << QString() << true;
        QTest::newRow("full") << QJsonObject{{"plan", "full"}} << QString() << true;
        // An organisation's account has a badge too, but it is the only row whose badge does not
        // act.
        QTest::newRow("organisation")
            << QJsonObject{{"org", QJsonObject{{"name", "Acme"}}}} << QStringLiteral("Acme") << false;
    }
    void badge() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, badge);
        QFETCH(bool, acts);
        ShellWorld w;
        w.account(extra);
        MainShell& shell = w.started();
        // The expected text is taken from the account's planLabel(); the column only tells whether
        // a badge shows at all. Trial and full accounts show none.
        QCOMPARE(shell.badge(),
                 badge.isEmpty() ? QString() : shell.account()->planLabel().value_or(QString()));
        QCOMPARE(shell.badge().isEmpty(), badge.isEmpty());
        QCOMPARE(shell.badgeActs(), acts);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestMainShell)
#include "test_main_shell.moc"
