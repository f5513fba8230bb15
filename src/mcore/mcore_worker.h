#pragma once

#include "mcore/mcore_api.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace mirvalo {

// The native core's blocking calls, run on one thread of their own, one at a time, in the order they
// are asked for. The GUI thread only posts a call and awaits its answer with a limit, so the window
// keeps drawing while an adapter takes seconds to come up.
//
// A call whose limit passes while it runs answers `noAnswer` to its caller; its real answer, when it
// comes, is dropped. A call still queued behind such a stuck call when its own limit passes never
// runs and answers `busy`. The two stops undo what earlier calls did: they always run, in their turn,
// and while a call is stuck they are posted without being waited for.
class McoreWorker final : public QObject {
    Q_OBJECT
public:
    using Ms = std::chrono::milliseconds;

    // `core` outlives the worker. `shutdownWait`: how long the destructor lets a running call finish.
    explicit McoreWorker(McoreApi& core, Ms shutdownWait = std::chrono::seconds(3),
                         QObject* parent = nullptr);
    ~McoreWorker() override;
    McoreWorker(const McoreWorker&) = delete;
    McoreWorker& operator=(const McoreWorker&) = delete;

    QCoro::Task<McoreResult> setAsset(QString dir, Ms limit);
    QCoro::Task<McoreResult> start(QString config, Ms limit);
    QCoro::Task<McoreResult> startTun(QString tun, QString proxy, int mtu, Ms limit);
    QCoro::Task<McoreResult> stopTun(Ms limit);
    QCoro::Task<McoreResult> stop(Ms limit);
    // MRunning: whether this process's core runs a configuration (value 1).
    QCoro::Task<McoreResult> running(Ms limit);

    // A call is running past the limit its caller gave it.
    bool stuck() const;
    // Calls posted and not answered yet, the running one included.
    int pending() const { return _pending; }

    struct Job;

private:
    struct Relay;
    QCoro::Task<McoreResult> _submit(QString name, std::function<McoreResult(McoreApi&)> work, bool undo,
                                     Ms limit);
    void _post(const std::shared_ptr<Job>& job);

    McoreApi& _core;
    Ms _shutdownWait;
    QThread* _thread = nullptr;
    QObject* _context = nullptr; // lives on _thread; calls are posted to it
    std::shared_ptr<Relay> _relay;
    std::shared_ptr<Job> _overrun; // the last call whose caller gave up while it ran
    int _pending = 0;
};

} // namespace mirvalo
