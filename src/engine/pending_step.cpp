/*
 * A one-way flag paired with a signal: `wait` checks the flag before it suspends, so a waiter that
 * comes late returns at once.
 */
#include "engine/pending_step.h"

#include "platform/signal_wait.h"

#include <QPointer>

namespace mirvalo {

void PendingStep::finish() {
    if (_done)
        return;
    // Set before the signal, so that a waiter it resumes already reads true.
    _done = true;
    Q_EMIT finished();
}

QCoro::Task<bool> PendingStep::wait(Ms limit) {
    if (_done)
        co_return true;
    QPointer<PendingStep> self(this);
    const WaitEnd end = co_await untilSignal(this, &PendingStep::finished, limit);
    co_return end != WaitEnd::gone&& self && self->_done;
}

QCoro::Task<> PendingStep::track(QCoro::Task<> task, std::shared_ptr<PendingStep> step) {
    co_await task;
    step->finish();
}

} // namespace mirvalo
