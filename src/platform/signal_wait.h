#pragma once

#include "platform/timing.h"

#include <QObject>
#include <coroutine>
#include <memory>

namespace mirvalo {

// How a wait on a signal ended.
enum class WaitEnd { signalled, timedOut, gone };

class SignalWait;
template <typename Sender, typename Signal>
SignalWait untilSignal(Sender* sender, Signal signal, Ms limit = Ms(-1));

// `co_await untilSignal(sender, &Sender::signal, limit)` resumes once `sender` emits `signal`, once
// `limit` has passed (a negative limit: never), or once `sender` is destroyed, whichever comes first,
// and tells which. QCoro's own signal wait never resumes once its sender is gone (its time-out goes
// with the sender), which leaves the awaiting coroutine and its frame behind for good.
//
// The resumption always comes from the event loop, never from inside the sender's signal or its
// destructor, so the awaiting code never runs while its owner is half destroyed; `endPendingWaits`
// delivers the resumptions still queued when the event loop has stopped for good.
class SignalWait {
public:
    SignalWait(SignalWait&&) noexcept = default;
    SignalWait& operator=(SignalWait&&) noexcept = default;
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;
    ~SignalWait();

    // A wait that has ended already, for what was over before it was awaited.
    static SignalWait over(WaitEnd how);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> awaiting);
    WaitEnd await_resume() const noexcept;

    template <typename Sender, typename Signal>
    friend SignalWait untilSignal(Sender* sender, Signal signal, Ms limit);
    friend SignalWait pauseFor(QObject* owner, Ms pause);

private:
    struct Wake;
    SignalWait(QObject* sender, Ms limit);
    // Called by the signal's connection.
    static void _signalled(const std::weak_ptr<Wake>& wake);
    void _listen(QMetaObject::Connection connection);
    std::weak_ptr<Wake> _weak() const { return _wake; }

    std::shared_ptr<Wake> _wake;
};

template <typename Sender, typename Signal> SignalWait untilSignal(Sender* sender, Signal signal, Ms limit) {
    SignalWait wait(sender, limit);
    if (sender != nullptr) {
        const std::weak_ptr<SignalWait::Wake> weak = wait._weak();
        // A slot may take fewer arguments than the signal has: the arguments do not matter here.
        wait._listen(QObject::connect(sender, signal, [weak] { SignalWait::_signalled(weak); }));
    }
    return wait;
}

// `co_await pauseFor(owner, pause)`: a pause that ends early, with `gone`, once `owner` is destroyed,
// so that a coroutine of an object that went does not sleep on.
SignalWait pauseFor(QObject* owner, Ms pause);

// Runs the resumptions of ended waits still queued on this thread, so that their coroutines finish and
// free their frames. For the end of a program, after the objects the coroutines belong to are gone
// and the event loop has stopped for good.
void endPendingWaits();

// Runs `endPendingWaits` when it goes: declared right after the application object, it goes at the
// end of `main` once everything declared after it has gone, before the application does.
class PendingWaitsEnd {
public:
    PendingWaitsEnd() = default;
    PendingWaitsEnd(const PendingWaitsEnd&) = delete;
    PendingWaitsEnd& operator=(const PendingWaitsEnd&) = delete;
    ~PendingWaitsEnd() { endPendingWaits(); }
};

} // namespace mirvalo
