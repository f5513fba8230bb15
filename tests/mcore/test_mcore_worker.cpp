// The core's worker thread: calls run one at a time in the order they were asked for, never on the
// main thread; a call that does not answer is given up, and what queued behind it does not run late.
#include "mcore/mcore_worker.h"
#include "support/fake_mcore.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QtTest>

using namespace mirvalo;
using namespace std::chrono_literals;

namespace {

const QString kValid =
    QStringLiteral(R"({"outbounds":[{"tag":"proxy","protocol":"vless"}],)"
                   R"("inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks"}]})");

bool allReady(const std::vector<QCoro::Task<McoreResult>>& tasks) {
    return std::all_of(tasks.begin(), tasks.end(), [](const auto& t) { return t.isReady(); });
}

} // namespace

class TestMcoreWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsRunInTheirOrderOffTheMainThread() {
        FakeMcore core;
        core.setDelay(10ms);
        McoreWorker worker(core);
        std::vector<QCoro::Task<McoreResult>> tasks;
        // Posted at once, without waiting for each other.
        tasks.push_back(worker.setAsset(QStringLiteral("/assets/core"), 2s));
        tasks.push_back(worker.start(kValid, 2s));
        tasks.push_back(worker.startTun(kTunUrl, kTunProxy, kTunMtu, 2s));
        tasks.push_back(worker.stopTun(2s));
        tasks.push_back(worker.stop(2s));
        QCOMPARE(worker.pending(), 5);
        QTRY_VERIFY(allReady(tasks));
        for (auto& task : tasks)
            QVERIFY(QCoro::waitFor(task).ok());
        QCOMPARE(core.calls,
                 (QStringList{"setAsset /assets/core", "start",
                              "startTun tun://Mirvalo socks5://127.0.0.1:10808 8500", "stopTun", "stop"}));
        QCOMPARE(core.mainThreadCalls(), 0);
        QCOMPARE(worker.pending(), 0);
    }

    void aCallThatDoesNotAnswerIsGivenUp() {
        FakeMcore core;
        McoreWorker worker(core);
        QVERIFY(QCoro::waitFor(worker.setAsset(QStringLiteral("/a"), 2s)).ok());
        core.hold(QStringLiteral("start"));

        const McoreResult start = QCoro::waitFor(worker.start(kValid, 50ms));
        QCOMPARE(start.kind, McoreResult::Kind::noAnswer);
        QCOMPARE(start.text, QStringLiteral("mcore: MStart did not answer within 50 ms"));
        QVERIFY(worker.stuck());

        // Behind it: a start waits its limit and never runs; a stop is posted without waiting.
        const McoreResult tun = QCoro::waitFor(worker.startTun(kTunUrl, kTunProxy, kTunMtu, 50ms));
        QCOMPARE(tun.kind, McoreResult::Kind::busy);
        QCOMPARE(tun.text,
                 QStringLiteral("mcore: MStartTun did not get its turn within 50 ms: MStart has not "
                                "answered"));
        const McoreResult stop = QCoro::waitFor(worker.stop(5s));
        QCOMPARE(stop.kind, McoreResult::Kind::busy);
        QVERIFY(core.held());

        // The late answer is dropped; the stop then runs in its turn.
        core.release();
        QTRY_COMPARE(core.recorded(), (QStringList{"setAsset /a", "start", "stop"}));
        QTRY_VERIFY(!worker.stuck());
        QVERIFY(!core.adapterState().running);
        QCOMPARE(start.kind, McoreResult::Kind::noAnswer);
        QTRY_COMPARE(worker.pending(), 0);
    }

    // A worker that goes (the engine with it) ends the waits of its calls at once, not at their limits.
    void aClosingWorkerEndsTheWaitsOfItsCalls() {
        FakeMcore core;
        core.setDelay(100ms);
        auto worker = std::make_unique<McoreWorker>(core);
        auto running = worker->start(kValid, 60s);
        auto queued = worker->stop(60s);
        QTRY_VERIFY(!core.entered().isEmpty());
        worker.reset();
        QTRY_VERIFY(running.isReady() && queued.isReady());
        for (auto* task : {&running, &queued}) {
            const McoreResult result = QCoro::waitFor(*task);
            QCOMPARE(result.kind, McoreResult::Kind::noAnswer);
            QVERIFY2(result.text.endsWith(QStringLiteral("got no answer: the worker has closed")),
                     qPrintable(result.text));
        }
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestMcoreWorker)
#include "test_mcore_worker.moc"
