#include "mcore/mcore_worker.h"

#include "platform/signal_wait.h"

#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

namespace mirvalo {

namespace {

// What a waiting caller holds: woken on the GUI thread once the answer is there.
// Owned by the worker, so that its going ends every wait.
class McoreAnswer final : public QObject {
    Q_OBJECT
public:
    explicit McoreAnswer(QObject* owner)
        : QObject(owner) {}

    bool done = false;
    McoreResult result;

    void settle(const McoreResult& answer) {
        if (done)
            return;
        done = true;
        result = answer;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();
};

} // namespace

struct McoreWorker::Job {
    enum Phase : int { queued, running, finished, abandoned };

    QString name;
    std::function<McoreResult(McoreApi&)> work;
    bool undo = false;
    std::atomic<int> phase{queued};
    // Touched on the GUI thread only; null once the caller stopped waiting.
    QPointer<McoreAnswer> answer;
};

// The way back from the worker thread to the GUI side, closed when the GUI side goes.
struct McoreWorker::Relay {
    std::mutex lock;
    McoreWorker* target = nullptr;
};

McoreWorker::McoreWorker(McoreApi& core, Ms shutdownWait, QObject* parent)
    : QObject(parent)
    , _core(core)
    , _shutdownWait(shutdownWait)
    , _thread(new QThread)
    , _context(new QObject)
    , _relay(std::make_shared<Relay>()) {
    _relay->target = this;
    _thread->setObjectName(QStringLiteral("mcore"));
    _context->moveToThread(_thread);
    _thread->start();
}

McoreWorker::~McoreWorker() {
    {
        std::lock_guard guard(_relay->lock);
        _relay->target = nullptr;
    }
    _thread->quit();
    if (_thread->wait(QDeadlineTimer(_shutdownWait))) {
        // Calls still queued go with their context, unrun.
        delete _context;
        delete _thread;
    }
    // Otherwise a call never came back: the thread and what it holds stay until the process ends,
    // since ending a thread inside a foreign library is never safe.
}

bool McoreWorker::stuck() const {
    return _overrun && _overrun->phase.load() != Job::finished;
}

void McoreWorker::_post(const std::shared_ptr<Job>& job) {
    ++_pending;
    McoreApi* core = &_core;
    const std::shared_ptr<Relay> relay = _relay;
    QMetaObject::invokeMethod(
        _context,
        [job, core, relay] {
            McoreResult result;
            int expected = Job::queued;
            // A call whose caller gave up before its turn does not run; the stops always do.
            if (job->phase.compare_exchange_strong(expected, Job::running) || job->undo) {
                job->phase = Job::running;
                result = job->work(*core);
            } else {
                result = McoreResult::held(QStringLiteral("mcore: %1 was not run").arg(job->name));
            }
            job->phase = Job::finished;
            std::lock_guard guard(relay->lock);
            if (McoreWorker* target = relay->target) {
                QMetaObject::invokeMethod(
                    target,
                    [target, job, result] {
                        --target->_pending;
                        if (McoreAnswer* answer = job->answer.data())
                            answer->settle(result);
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<McoreResult> McoreWorker::_submit(QString name, std::function<McoreResult(McoreApi&)> work,
                                              bool undo, Ms limit) {
    auto job = std::make_shared<Job>();
    job->name = name;
    job->work = std::move(work);
    job->undo = undo;
    if (undo && stuck()) {
        // It runs once the stuck call returns; nobody can wait that long.
        const QString holder = _overrun->name;
        _post(job);
        co_return McoreResult::held(
            QStringLiteral("mcore: %1 is queued behind %2, which has not answered").arg(name, holder));
    }
    QPointer<McoreAnswer> answer = new McoreAnswer(this);
    job->answer = answer;
    _post(job);
    QPointer<McoreWorker> self(this);
    if (!answer->done) {
        const WaitEnd end = co_await untilSignal(answer.data(), &McoreAnswer::answered, limit);
        Q_UNUSED(end);
    }
    if (!answer) {
        co_return McoreResult::late(
            QStringLiteral("mcore: %1 got no answer: the worker has closed").arg(name));
    }
    // Resumed from the event loop, not from inside its signal.
    const std::unique_ptr<McoreAnswer> owned(answer.data());
    if (owned->done)
        co_return owned->result;

    int expected = Job::queued;
    if (job->phase.compare_exchange_strong(expected, Job::abandoned) && !undo) {
        QString holder = QStringLiteral("an earlier call");
        if (self && self->_overrun)
            holder = self->_overrun->name;
        co_return McoreResult::held(
            QStringLiteral("mcore: %1 did not get its turn within %2 ms: %3 has not answered")
                .arg(name)
                .arg(limit.count())
                .arg(holder));
    }
    if (self && job->phase.load() != Job::finished)
        self->_overrun = job;
    co_return McoreResult::late(
        QStringLiteral("mcore: %1 did not answer within %2 ms").arg(name).arg(limit.count()));
}

// Each call's name and work are named locals: GCC 12 destroys temporaries of an awaited expression
// twice.
QCoro::Task<McoreResult> McoreWorker::setAsset(QString dir, Ms limit) {
    const QString name = QStringLiteral("MSetAsset");
    const std::function<McoreResult(McoreApi&)> work = [dir](McoreApi& core) { return core.setAsset(dir); };
    co_return co_await _submit(name, work, false, limit);
}

QCoro::Task<McoreResult> McoreWorker::start(QString config, Ms limit) {
    const QString name = QStringLiteral("MStart");
    const std::function<McoreResult(McoreApi&)> work = [config](McoreApi& core) {
        return core.start(config);
    };
    co_return co_await _submit(name, work, false, limit);
}

QCoro::Task<McoreResult> McoreWorker::startTun(QString tun, QString proxy, int mtu, Ms limit) {
    const QString name = QStringLiteral("MStartTun");
    const std::function<McoreResult(McoreApi&)> work = [tun, proxy, mtu](McoreApi& core) {
        return core.startTun(tun, proxy, mtu);
    };
    co_return co_await _submit(name, work, false, limit);
}

QCoro::Task<McoreResult> McoreWorker::stopTun(Ms limit) {
    const QString name = QStringLiteral("MStopTun");
    const std::function<McoreResult(McoreApi&)> work = [](McoreApi& core) { return core.stopTun(); };
    co_return co_await _submit(name, work, true, limit);
}

QCoro::Task<McoreResult> McoreWorker::stop(Ms limit) {
    const QString name = QStringLiteral("MStop");
    const std::function<McoreResult(McoreApi&)> work = [](McoreApi& core) { return core.stop(); };
    co_return co_await _submit(name, work, true, limit);
}

QCoro::Task<McoreResult> McoreWorker::running(Ms limit) {
    const QString name = QStringLiteral("MRunning");
    const std::function<McoreResult(McoreApi&)> work = [](McoreApi& core) { return core.running(); };
    co_return co_await _submit(name, work, false, limit);
}

} // namespace mirvalo

#include "mcore_worker.moc"
