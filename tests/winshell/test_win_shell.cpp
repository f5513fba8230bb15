// The client's side of the window-shell channel: what it sends, what it answers, and quitting.
#include "recording_native_shell.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "winshell/win_shell.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Never opens: a disconnect that hangs until the test ends.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// The log tells how far it got: "disconnect" alone means it started and is still held,
// "disconnected" that the wait ended. It keeps raw pointers across the suspension, so a resume
// after the test must not touch them.
QCoro::Task<void> waitFor(Gate* gate, QStringList* log) {
    *log << QStringLiteral("disconnect");
    const WaitEnd end = co_await untilSignal(gate, &Gate::opened);
    // Gone with the test, the log included.
    if (end == WaitEnd::gone)
        co_return;
    *log << QStringLiteral("disconnected");
}

QCoro::Task<void> throwing(QStringList* log) {
    *log << QStringLiteral("disconnect");
    throw std::runtime_error("adapter stuck");
    // Never reached, but its presence makes this a coroutine: the exception is kept in the task
    // and surfaces where that is awaited, not at the call.
    co_return;
}

QCoro::Task<void> quick(QStringList* log) {
    *log << QStringLiteral("disconnect");
    // Without this the function would not be a coroutine. It finishes with no suspension, the case
    // of a disconnect that has nothing to wait for.
    co_return;
}

// Member order matters: timing must exist before shell is built from it, and native, declared
// earlier, outlives shell. The hooks capture this, so a fixture must stay where it was built.
// quitHook is left unset for the quit tests to supply.
struct Fixture {
    Fixture() {
        shell.init(&native);
        shell.trayToggle = [this] { log << QStringLiteral("toggle"); };
        shell.hiddenHook = [this] { log << QStringLiteral("hidden"); };
        shell.shownHook = [this] { log << QStringLiteral("shown"); };
        shell.closeRequestedHook = [this] { log << QStringLiteral("closeRequested"); };
        shell.detailsHook = [this] { log << QStringLiteral("details"); };
    }
    Timing timing = TestPlatform::testTiming();
    RecordingNativeShell native;
    WinShell shell{timing};
    QStringList log;
};

} // namespace

class TestWinShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void incomingCallsRunTheirHooks_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("hooks");
        QTest::newRow("toggle") << "toggle" << QStringList{"toggle"};
        QTest::newRow("hidden") << "hidden" << QStringList{"hidden"};
        QTest::newRow("shown") << "shown" << QStringList{"shown"};
        QTest::newRow("close") << "closeRequested" << QStringList{"closeRequested"};
        QTest::newRow("details") << "details" << QStringList{"details"};
        // Differs from "shown" by one letter, so a match on a prefix would fail here.
        QTest::newRow("other names are ignored") << "show" << QStringList{};
    }
    void incomingCallsRunTheirHooks() {
        QFETCH(QString, method);
        QFETCH(QStringList, hooks);
        Fixture f;
        f.native.send(method);
        // Compared with no event loop in between: the hook has to run inside send().
        QCOMPARE(f.log, hooks);
        QVERIFY(f.native.calls.isEmpty());
    }

    void missingHooksAndNativeFailuresAreSwallowed() {
        Timing timing = TestPlatform::testTiming();
        RecordingNativeShell native;
        native.failing = {QStringLiteral("setStatus")};
        WinShell shell(timing);
        shell.setStatus(QStringLiteral("tip"), false, false); // no native side yet: goes nowhere
        QVERIFY(native.calls.isEmpty());
        shell.init(&native);
        // A second init with the same native side must not register the handler again, hence the
        // count of 1 below.
        shell.init(&native);
        QCOMPARE(native.handlersSet, 1);
        // No hook is set on this shell, so the call has to be dropped quietly.
        native.send(QStringLiteral("toggle"));
        shell.setStatus(QStringLiteral("tip"), true, false);
        shell.setCloseMode(1);
        // A single setStatus shows that the one sent before init was not kept and replayed.
        // setCloseMode after it shows that a failed call does not block the next.
        QCOMPARE(native.calls, (QStringList{"setStatus", "setCloseMode"}));
        QCOMPARE(native.last("setCloseMode").value("mode").toInt(), 1);
    }

    void quitTakesTheTunnelDownFirst() {
        Fixture f;
        f.shell.quitHook = [&f] { return quick(&f.log); };
        f.native.send(QStringLiteral("quitRequested"));
        QTRY_COMPARE(f.native.count("quit"), 1);
        QCOMPARE(f.log, QStringList{"disconnect"});
    }

    void quitWaitsForAHangingDisconnectOnlySoLong_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("hangs") << false;
        QTest::newRow("fails") << true;
    }
    void quitWaitsForAHangingDisconnectOnlySoLong() {
        QFETCH(bool, throws);
        Fixture f;
        Gate gate;
        // The lambda is no coroutine itself; it passes pointers to one. The task therefore does
        // not depend on the lambda's captures staying alive.
        f.shell.quitHook = [&f, &gate, throws] { return throws ? throwing(&f.log) : waitFor(&gate, &f.log); };
        QSignalSpy quitting(&f.shell, &WinShell::quittingChanged);
        f.native.send(QStringLiteral("quitRequested"));
        // Quitting is already set when send() returns, even if the disconnect has failed at once.
        QVERIFY(f.shell.quitting());
        QCOMPARE(quitting.size(), 1);
        // Clicks while it quits change nothing.
        f.native.send(QStringLiteral("toggle"));
        f.native.send(QStringLiteral("closeRequested"));
        f.native.send(QStringLiteral("quitRequested"));
        QTRY_COMPARE(f.native.count("quit"), 1);
        // The fixture's hooks would have logged "toggle" and "closeRequested", and a second quit
        // another "disconnect". In the hanging row, no "disconnected" means the quit came while
        // the disconnect was still pending.
        QCOMPARE(f.log, QStringList{"disconnect"});
        // Three times the limit gives a late timer or a repeated quit time to show up as a count
        // of 2.
        QTest::qWait(int(f.timing.quitDisconnectWait.count()) * 3);
        QCOMPARE(f.native.count("quit"), 1);
    }

    void outgoingCallsCarryTheirArguments() {
        Fixture f;
        f.shell.setLabels("Open", "Connect", "Disconnect", "Quit");
        f.shell.balloon("T", "B");
        f.shell.hide();
        f.shell.removeIcon();
        QCOMPARE(f.native.calls, (QStringList{"setLabels", "balloon", "hide", "removeIcon"}));
        // The whole map is compared, so leaving out the fifth label must also leave out the
        // "details" key.
        QCOMPARE(
            f.native.last("setLabels"),
            (QVariantMap{
                {"open", "Open"}, {"connect", "Connect"}, {"disconnect", "Disconnect"}, {"quit", "Quit"}}));
        QCOMPARE(f.native.last("balloon"), (QVariantMap{{"title", "T"}, {"text", "B"}}));
        // The menu's connection details item, once the client names it.
        f.shell.setLabels("Open", "Connect", "Disconnect", "Quit", "Details");
        QCOMPARE(f.native.last("setLabels").value("details"), QVariant("Details"));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWinShell)
#include "test_win_shell.moc"
