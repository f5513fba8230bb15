// The root's window-shell operations over the real runner: the tray follows the tunnel, the close
// button by its mode (with and without a tray), the first close's question, the tray hint, the
// window's return, and the first start's autostart.
#include "api/mirvalo_api.h"
#include "app/root_state.h"
#include "app/shell_process.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "fake_vpn.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "update/update_check.h"
#include "update/update_prompt.h"
#include "winshell/recording_native_shell.h"
#include "winshell/recording_tray.h"
#include "winshell/tray_runner.h"
#include "winshell/win_autostart.h"
#include "winshell/win_shell.h"

#include <QMenu>
#include <QWindow>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Flattens the tray menu into one string, so a test can compare wording, order and enabled state
// at once. Separators and hidden actions are left out, and a disabled action gets " (off)" after
// its text: a greyed toggle reads "Connect (off)". Positions in this string are therefore not
// positions in menu.actions(), which still holds what is skipped here.
QString menuTexts(QMenu& menu) {
    QStringList out;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->isVisible()) {
            out << action->text() + (action->isEnabled() ? "" : " (off)");
        }
    }
    return out.join(QStringLiteral(", "));
}

// One program start without the real tray or the real system commands. Calls go from the root
// through WinShell and the recorder to the TrayRunner, which acts on a real QWindow and the
// recording tray. A test can thus compare what was sent (native) with what came out (tray,
// window). Member order matters: the later members hold references to the earlier ones, so root is
// built after the services it uses and destroyed before them.
struct World {
    // The tray parameter hides the member of the same name, hence this->tray. Its presence is set
    // before the runner is built over it. With show = false the window stays unshown, which
    // startInTray needs.
    explicit World(bool tray = true, bool show = true) {
        this->tray.present = tray;
        tp.system.tmpDir = tp.dir.path();
        window.resize(200, 200);
        if (show) {
            window.show();
        }
        runner = std::make_unique<TrayRunner>(window, this->tray);
        // Quitting only raises a counter here. The window and the settings can therefore still be
        // examined after a quit, and a row that quits expects the window "shown".
        runner->onQuit = [this] { ++quits; };
        // The recorder sits between the client and the runner.
        native = std::make_unique<RecordingNativeShell>(runner.get());
        shell.init(native.get());
        // The tray's toggle is counted too and does not touch the tunnel, so a disconnect recorded
        // by FakeVpn has another cause.
        process.setTrayToggle(&window, [this] { ++toggles; });
        root.setWindowShell({tp.settings, vpn, shell, autostart, process, tp.clock});
    }
    QString windowState() const {
        // Visibility is tested first because Qt still counts a minimized window as visible, while
        // a hidden one can keep its minimized flag. The other order could report a window hidden
        // from the minimized state as "minimized".
        if (!window.isVisible()) {
            return QStringLiteral("hidden");
        }
        return window.windowStates() & Qt::WindowMinimized ? QStringLiteral("minimized")
                                                           : QStringLiteral("shown");
    }

    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
    FakeVpn vpn;
    QWindow window;
    RecordingTray tray;
    std::unique_ptr<TrayRunner> runner;
    std::unique_ptr<RecordingNativeShell> native;
    WinShell shell{tp.timing};
    WinAutostart autostart{tp.commands, tp.system, tp.timing};
    ShellProcess process;
    int updateChecks = 0;
    // Of the root's hooks just the update check is filled in, and it counts the windowShown
    // trigger alone, so checks started for another reason do not disturb returnOfTheWindow.
    RootState root{api, session, tp.timing,
                   RootState::Hooks{.maybeCheckUpdate = [this](UpdateTrigger trigger) {
                       if (trigger == UpdateTrigger::windowShown) {
                           ++updateChecks;
                       }
                   }}};
    int quits = 0;
    int toggles = 0;
};

} // namespace

// Most tests build their own World, start the window shell through start() or initState(), and
// then act as the user or the tunnel would. Steps that finish asynchronously are awaited with
// QTRY_ macros. Where nothing should happen, a short qWait gives a late effect time to appear
// before the check.
class TestRootWinShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected menu and tooltip texts are English literals, so the language is fixed before
    // the first test. Tests that switch it set it back to "en" at their end.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    // mode × tray × answer → what was sent, the window, the stored choice.
    void closeButton_data() {
        // The stored choice has three states: an absent value means the user has not been asked
        // yet, which differs from a stored false. The int columns use -1 for that, as a bool
        // column could not express it.
        QTest::addColumn<int>("stored"); // -1 absent, 0 quit, 1 tray
        QTest::addColumn<bool>("tray");
        QTest::addColumn<int>("answer"); // -1 none (tap outside), 0 close completely, 1 keep running
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<int>("storedAfter");
        QTest::newRow("ask, outside") << -1 << true << -1 << true << "shown" << false << -1;
        QTest::newRow("ask, keep running") << -1 << true << 1 << true << "hidden" << false << 1;
        // Without a tray the window is minimized instead of hidden, since a hidden window would
        // leave nothing to click. The stored answer is still 1, the same as with a tray.
        QTest::newRow("ask, keep running, no tray") << -1 << false << 1 << true << "minimized" << false << 1;
        QTest::newRow("ask, close completely") << -1 << true << 0 << true << "shown" << true << 0;
        QTest::newRow("tray") << 1 << true << -1 << false << "hidden" << false << 1;
        QTest::newRow("tray, no tray") << 1 << false << -1 << false << "minimized" << false << 1;
        QTest::newRow("quits") << 0 << true << -1 << false << "shown" << true << 0;
    }
    void closeButton() {
        QFETCH(int, stored);
        QFETCH(bool, tray);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, window);
        QFETCH(bool, quit);
        QFETCH(int, storedAfter);
        World w(tray);
        RecordingNativeShell& native = *w.native;
        // The choice must be in the settings before start(), which passes it on to the runner as
        // the close mode checked below.
        if (stored >= 0) {
            w.tp.settings.setBoolean(RootState::kCloseToTrayKey, stored == 1);
        }
        // A connected tunnel gives the quitting rows something to take down: they expect exactly
        // one "disconnect", the others none.
        w.vpn.set(VpnStatus::connected, 1);
        w.root.windowShell()->start();
        // The runner numbers its modes differently from the setting: 0 asks, 1 goes to the tray, 2
        // quits. So stored -1 gives 0, stored 1 gives 1 and stored 0 gives 2.
        QCOMPARE(w.runner->closeMode(), stored < 0 ? 0 : (stored == 1 ? 1 : 2));

        w.window.close();
        QCOMPARE(w.root.closeAskOpen(), asked);
        if (asked) {
            w.window.close(); // one dialog, however often the button is pressed
            QCOMPARE(w.root.closeAskOpen(), true);
            if (answer < 0) {
                w.root.dismissCloseAsk();
            } else {
                w.root.answerCloseAsk(answer == 1);
            }
        }
        // The quit is awaited because it may come after the click has returned. Rows without a
        // quit pass here at once with 0.
        QTRY_COMPARE(w.quits, quit ? 1 : 0);
        QCOMPARE(w.windowState(), window);
        QCOMPARE(w.vpn.count("disconnect"), quit ? 1 : 0);
        const std::optional<bool> after = w.tp.settings.boolean(RootState::kCloseToTrayKey);
        // Turns the optional into the column's form: absent becomes -1, false 0 and true 1.
        // Dismissing the question must leave -1, so that the next close asks again.
        QCOMPARE(after ? int(*after) : -1, storedAfter);
        // The hint comes with the first hide into a tray only.
        const bool hidden = window == QLatin1String("hidden");
        // The two counts look at both ends of the path: one balloon call sent to the native shell,
        // and one balloon that reached the tray. A minimized window gets no hint.
        QCOMPARE(w.tray.balloons.size(), hidden ? 1 : 0);
        QCOMPARE(native.count("balloon"), hidden ? 1 : 0);
        // A second round of open and close must hide without a new balloon, because the hint's
        // flag is now stored. In the "ask, keep running" row it also proves that the answer took
        // effect: this close hides at once, with no question.
        if (hidden) {
            w.runner->openWindow();
            QCOMPARE(w.windowState(), QStringLiteral("shown"));
            w.window.close();
            QCOMPARE(w.windowState(), QStringLiteral("hidden"));
            QCOMPARE(w.tray.balloons.size(), 1);
            QVERIFY(w.tp.settings.boolean(RootState::kTrayHintKey).value_or(false));
        }
    }

    // Walks the tunnel from disconnected through connecting to connected and compares the recorded
    // calls with the menu, look and tooltip after the steps. Each change of status sends one
    // setStatus and one setLabels.
    void trayFollowsTheTunnel() {
        World w;
        RecordingNativeShell& native = *w.native;
        w.root.initState();
        QCOMPARE(native.count("setLabels"), 1);
        QCOMPARE(native.last("setStatus"),
                 (QVariantMap{{"tip", "Mirvalo — disconnected"}, {"connected", false}, {"busy", false}}));
        QCOMPARE(menuTexts(w.runner->menu()), QStringLiteral("Open Mirvalo, Connect, Quit"));
        QCOMPARE(w.tray.look, TrayIcon::Look::Disconnected);

        w.vpn.set(VpnStatus::connecting, 1);
        QCOMPARE(menuTexts(w.runner->menu()), QStringLiteral("Open Mirvalo, Connect (off), Quit"));
        QCOMPARE(w.tray.look, TrayIcon::Look::Connecting);
        QCOMPARE(w.tray.tip, QStringLiteral("Mirvalo — one moment…"));
        w.vpn.set(VpnStatus::connected, 1);
        // Only the second argument differs from the call before, so the counts stay at 3: one for
        // the start, one for connecting and one for the first connected.
        w.vpn.set(VpnStatus::connected, 2); // same status: nothing sent again
        QCOMPARE(native.count("setStatus"), 3);
        QCOMPARE(native.count("setLabels"), 3);
        QCOMPARE(menuTexts(w.runner->menu()), QStringLiteral("Open Mirvalo, Disconnect, Quit"));
        QCOMPARE(w.tray.look, TrayIcon::Look::Connected);

        // The menu's items send their calls.
        w.runner->menu().actions().at(1)->trigger();
        // actions().at(1) is the toggle, right after "Open Mirvalo", and last() is Quit. The
        // toggle merely counts, so the tunnel is still connected when Quit is chosen, and the
        // single disconnect below comes from quitting.
        QCOMPARE(w.toggles, 1);
        w.runner->menu().actions().last()->trigger();
        QTRY_COMPARE(w.quits, 1);
        QCOMPARE(w.vpn.count("disconnect"), 1);
    }

    // A language switch reaches the tray's tooltip and menu at once, with no change of the tunnel.
    void trayFollowsTheLanguage() {
        World w;
        w.root.initState();
        w.vpn.set(VpnStatus::connected, 1);
        setActiveLanguageCode(QStringLiteral("ru"));
        // Setting the language does not by itself redraw the tray in this test: languageChanged()
        // is the call that has the root send the texts again. The tunnel stays connected
        // throughout, so the new texts cannot come from a status change.
        w.root.languageChanged();
        QCOMPARE(w.tray.tip, QStringLiteral("Мирвало — подключено"));
        QCOMPARE(menuTexts(w.runner->menu()), QStringLiteral("Открыть Мирвало, Отключить, Выйти"));
        setActiveLanguageCode(QStringLiteral("en"));
        w.root.languageChanged();
        QCOMPARE(w.tray.tip, QStringLiteral("Mirvalo — connected"));
        QCOMPARE(menuTexts(w.runner->menu()), QStringLiteral("Open Mirvalo, Disconnect, Quit"));
    }

    // "Connection details" is in the menu only while someone opens them: choosing it brings the
    // window back and runs the handler; a message goes out as the tray's balloon.
    void trayDetailsAndMessages() {
        World w;
        w.root.initState();
        QCOMPARE(menuTexts(w.runner->menu()), QStringLiteral("Open Mirvalo, Connect, Quit"));
        int opened = 0;
        // Setting a handler makes the item visible and passing nullptr at the end takes it away
        // again. Both reach the menu at once, without a status change.
        w.root.windowShell()->setDetailsHandler([&opened] { ++opened; });
        QCOMPARE(menuTexts(w.runner->menu()),
                 QStringLiteral("Open Mirvalo, Connect, Connection details, Quit"));
        setActiveLanguageCode(QStringLiteral("ru"));
        w.root.languageChanged();
        QCOMPARE(menuTexts(w.runner->menu()),
                 QStringLiteral("Открыть Мирвало, Подключить, Сведения о подключении, Выйти"));
        setActiveLanguageCode(QStringLiteral("en"));
        w.root.languageChanged();

        // Hidden first, so that the "shown" state below can only come from the chosen menu item.
        // This plain hide() is not a press of the close button and brings no hint, which is why
        // the one balloon later is the message's own.
        w.window.hide();
        // Found by object name, since its text changes with the language.
        QAction* details = w.runner->menu().findChild<QAction*>(QStringLiteral("trayDetails"));
        QVERIFY(details != nullptr);
        details->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(w.windowState(), QStringLiteral("shown"));

        w.root.windowShell()->showMessage(QStringLiteral("Title"), QStringLiteral("Text"));
        QCOMPARE(w.native->last("balloon"), (QVariantMap{{"title", "Title"}, {"text", "Text"}}));
        QCOMPARE(w.tray.balloons.size(), 1);

        w.root.windowShell()->setDetailsHandler(nullptr);
        QCOMPARE(menuTexts(w.runner->menu()), QStringLiteral("Open Mirvalo, Connect, Quit"));
    }

    // A return from the tray or the taskbar sends "shown" (not the first show); the update check on
    // show runs at most every 30 minutes.
    void returnOfTheWindow() {
        // Checks the gap with a test clock that is moved by hand: the first return checks (1), a
        // second with the clock unmoved does not (still 1), and one after the gap does (2).
        World w;
        WinShell& shell = w.shell;
        w.root.windowShell()->start();
        QCOMPARE(w.updateChecks, 0);
        w.window.showMinimized();
        w.runner->openWindow();
        QCOMPARE(w.updateChecks, 1);
        shell.hide();
        w.runner->openWindow();
        QCOMPARE(w.updateChecks, 1);
        // The clock moves by exactly the minimum gap, so the limit itself already allows a new
        // check.
        w.tp.clock.advanceMs(w.tp.timing.updateOnShowMinGap.count());
        // This return goes through the window itself and not through the runner's openWindow(), as
        // a click in the taskbar would, and it must count just the same.
        w.window.showMinimized();
        w.window.showNormal();
        QCOMPARE(w.updateChecks, 2);
    }

    void startInTray_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("window");
        QTest::newRow("tray") << true << "hidden";
        QTest::newRow("no tray") << false << "minimized";
    }
    void startInTray() {
        QFETCH(bool, tray);
        QFETCH(QString, window);
        // The window has not been shown yet, so startInTray() decides its first state: hidden with
        // a tray, minimized without one. openWindow() must bring it back from both.
        World w(tray, false);
        w.runner->startInTray();
        QCOMPARE(w.windowState(), window);
        w.runner->openWindow();
        QCOMPARE(w.windowState(), QStringLiteral("shown"));
    }

    void firstStartTurnsAutostartOn() {
        World w;
        // The first start fails (no rights): nothing stored, nothing shown.
        bool denied = true;
        w.tp.commands.addRule(
            [&denied](const RecordingCommandRunner::Call& call) -> std::optional<CommandResult> {
                if (denied && call.line().startsWith(QLatin1String("schtasks /Create"))) {
                    return RecordingCommandRunner::exited(1, {}, QStringLiteral("ERROR: Access is denied."));
                }
                // No value means that this rule does not answer the call.
                return std::nullopt;
            });
        w.root.windowShell()->start();
        w.root.firstFrame();
        QTRY_COMPARE(w.tp.commands.calls.size(), 2);
        QTest::qWait(20);
        QVERIFY(!w.root.autostartNoticeOpen());
        // The key must be absent, not just false: a failed first start leaves no trace, and this
        // is what makes the next start try again.
        QVERIFY(!w.tp.settings.boolean(WinAutostart::kInitKey));

        // The next start tries again, after its first frame, and tells the user.
        denied = false;
        // A second root over the same settings, command recorder and autostart stands for the next
        // start of the program. It sees what the first one stored, and its commands are added to
        // the same list.
        RootState next(w.api, w.session, w.tp.timing);
        next.setWindowShell({w.tp.settings, w.vpn, w.shell, w.autostart, w.process, w.tp.clock});
        next.windowShell()->start();
        QTest::qWait(20);
        // Still the two calls of the first start: start() alone runs no command, and the work
        // waits for firstFrame().
        QCOMPARE(w.tp.commands.calls.size(), 2);
        next.firstFrame();
        QTRY_VERIFY(next.autostartNoticeOpen());
        QCOMPARE(w.tp.settings.boolean(WinAutostart::kInitKey), std::optional<bool>(true));

        // "Turn off" deletes the task and keeps the flag.
        next.autostartTurnOff();
        QTRY_VERIFY(!next.autostartNoticeOpen());
        QVERIFY(!next.autostartBusy());
        QCOMPARE(w.tp.commands.calls.last().line(),
                 QStringLiteral("schtasks /Delete /F /TN MirvaloAutostart"));
        // The flag records that autostart was once set up, not that it is on now. Clearing it here
        // would make the next start create the task again, against the user's choice.
        QCOMPARE(w.tp.settings.boolean(WinAutostart::kInitKey), std::optional<bool>(true));
    }

    // The root's dialogs show one at a time, in the order they asked; the close question, which
    // answers the user's own click, goes first and the one it set aside comes back.
    void dialogsQueue_data() {
        QTest::addColumn<bool>("noticeFirst");
        QTest::newRow("autostart note, then the mandatory update") << true;
        QTest::newRow("mandatory update, then the autostart note") << false;
    }
    void dialogsQueue() {
        using Dialog = RootState::Dialog;
        // The update is raised either before firstFrame() or after the autostart notice has
        // opened. The dialog that came first must be the one on show.
        QFETCH(bool, noticeFirst);
        World w;
        UpdateCheck check(w.tp.platform());
        UpdatePrompt prompt(check,
                            [](UpdateInfo, UpdatePrompt::Progress) -> QCoro::Task<UpdateOutcome> {
                                co_return UpdateOutcome::failed;
                            },
                            {});
        w.root.setUpdatePrompt(&prompt);
        UpdateInfo release;
        release.version = QStringLiteral("9.0.0");
        release.mandatory = true;
        w.root.windowShell()->start();
        if (!noticeFirst)
            prompt.showMandatory(release, std::nullopt);
        w.root.firstFrame();
        // autostartNoticeOpen() tells that the notice was asked for, not that it is visible: in
        // the second row it turns true while dialog() still returns MandatoryUpdate.
        QTRY_VERIFY(w.root.autostartNoticeOpen());
        if (noticeFirst)
            prompt.showMandatory(release, std::nullopt);
        QCOMPARE(w.root.dialog(), noticeFirst ? Dialog::AutostartNotice : Dialog::MandatoryUpdate);

        // No close choice is stored in this world, so the close button asks. The question takes
        // the front place, and dismissing it must bring back the same dialog as before, not the
        // next in line.
        w.window.close(); // the first close asks
        QCOMPARE(w.root.dialog(), Dialog::CloseAsk);
        w.root.dismissCloseAsk();
        QCOMPARE(w.root.dialog(), noticeFirst ? Dialog::AutostartNotice : Dialog::MandatoryUpdate);
        if (noticeFirst) {
            w.root.dismissAutostartNotice();
            QCOMPARE(w.root.dialog(), Dialog::MandatoryUpdate);
        } else {
            QVERIFY(w.root.autostartNoticeOpen()); // waits behind the dialog that cannot close
        }
    }

    // Once the first enabling succeeded, a start only checks that the task still runs this program.
    void laterStartsOnlyCheckTheTask() {
        World w;
        // With the flag already set, the start sends one query and no create command, so a task
        // the user removed is not put back.
        w.tp.settings.setBoolean(WinAutostart::kInitKey, true);
        w.root.windowShell()->start();
        w.root.firstFrame();
        QTRY_COMPARE(w.tp.commands.calls.size(), 1);
        QCOMPARE(w.tp.commands.calls.first().line(),
                 QStringLiteral("schtasks /Query /TN MirvaloAutostart /XML"));
        QTest::qWait(20);
        QVERIFY(!w.root.autostartNoticeOpen());
    }
};

// The runner's menu is a QMenu, a widget, so Qt needs a full QApplication before the first World
// is built.
MIRVALO_TEST_MAIN(TestRootWinShell)
#include "test_root_winshell.moc"
