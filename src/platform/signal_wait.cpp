#include "platform/signal_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace mirvalo {

namespace {
// Resumptions posted to this thread and not run yet: what `endPendingWaits` waits for.
thread_local int gQueued = 0;
} // namespace

struct SignalWait::Wake {
    std::coroutine_handle<> awaiting;
    std::optional<WaitEnd> end;
    QMetaObject::Connection signal;
    QMetaObject::Connection destroyed;
    std::unique_ptr<QTimer> timer;

    void stopListening() {
        QObject::disconnect(signal);
        QObject::disconnect(destroyed);
        if (timer)
            timer->stop();
    }

    void finish(WaitEnd how, const std::shared_ptr<Wake>& self) {
        if (end)
            return;
        end = how;
        stopListening();
        if (!awaiting)
            return; // not awaited yet: `await_ready` sees the end
        ++gQueued;
        // Posted to the thread the coroutine waits on (a rewriting may run on a thread of its own).
        QTimer::singleShot(0, [self] {
            --gQueued;
            if (const std::coroutine_handle<> handle = std::exchange(self->awaiting, {}))
                handle.resume();
        });
    }

    static void finishWeak(const std::weak_ptr<Wake>& weak, WaitEnd how) {
        if (const std::shared_ptr<Wake> wake = weak.lock())
            wake->finish(how, wake);
    }
};

SignalWait::SignalWait(QObject* sender, Ms limit)
    : _wake(std::make_shared<Wake>()) {
    if (sender == nullptr) {
        _wake->end = WaitEnd::gone;
        return;
    }
    const std::weak_ptr<Wake> weak = _wake;
    _wake->destroyed =
        QObject::connect(sender, &QObject::destroyed, [weak] { Wake::finishWeak(weak, WaitEnd::gone); });
    if (limit >= Ms(0)) {
        // Not tied to the sender: the limit holds whatever happens to it.
        _wake->timer = std::make_unique<QTimer>();
        _wake->timer->setSingleShot(true);
        QObject::connect(_wake->timer.get(), &QTimer::timeout,
                         [weak] { Wake::finishWeak(weak, WaitEnd::timedOut); });
        _wake->timer->start(limit);
    }
}

SignalWait SignalWait::over(WaitEnd how) {
    SignalWait wait(nullptr, Ms(-1));
    wait._wake->end = how;
    return wait;
}

SignalWait::~SignalWait() {
    if (!_wake)
        return; // moved from
    _wake->stopListening();
    // A resumption still queued must not reach a coroutine that is gone.
    _wake->awaiting = {};
}

void SignalWait::_signalled(const std::weak_ptr<Wake>& wake) {
    Wake::finishWeak(wake, WaitEnd::signalled);
}

void SignalWait::_listen(QMetaObject::Connection connection) {
    _wake->signal = std::move(connection);
}

bool SignalWait::await_ready() const noexcept {
    return _wake->end.has_value();
}

void SignalWait::await_suspend(std::coroutine_handle<> awaiting) {
    _wake->awaiting = awaiting;
}

WaitEnd SignalWait::await_resume() const noexcept {
    return _wake->end.value_or(WaitEnd::gone);
}

SignalWait pauseFor(QObject* owner, Ms pause) {
    return SignalWait(owner, std::max(pause, Ms(0)));
}

void endPendingWaits() {
    if (QCoreApplication::instance() == nullptr)
        return;
    // A coroutine that finishes may end another wait (its caller's) or let an object go later.
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (gQueued == 0)
            break;
    }
}

} // namespace mirvalo
