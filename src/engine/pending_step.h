#pragma once

#include "platform/timing.h"

#include <QCoroTask>
#include <QObject>
#include <memory>

namespace mirvalo {

// A step started in the background that other steps may wait for: a running connect, a bypass set
// being laid or removed. A waiter keeps its own reference for as long as it waits.
class PendingStep final : public QObject {
    Q_OBJECT
public:
    bool done() const { return _done; }
    // Marks the step over and wakes every waiter; later calls do nothing.
    void finish();
    // Whether the step was over within `limit`.
    QCoro::Task<bool> wait(Ms limit);

    // Runs `task` and finishes `step` when it ends.
    static QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<PendingStep> step);

Q_SIGNALS:
    void finished();

private:
    bool _done = false;
};

} // namespace mirvalo
