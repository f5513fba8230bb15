#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mirvalo::win {

// The single instance's channel on Windows: a named pipe that Qt's local server cannot make safe.
// The owner's end is the pipe's first instance (a pipe of that name made before by anyone else is
// not joined: the owner goes on without a channel), takes local clients only, and lets in SYSTEM
// and the Administrators only. A second start opens it allowing the server to identify it, never
// to act as it, and talks only to the process that holds the instance lock.
//
// The exchange: the second start sends "show\n", the owner answers "ok\n".
class InstanceChannelServer {
public:
    ~InstanceChannelServer();
    InstanceChannelServer(const InstanceChannelServer&) = delete;
    InstanceChannelServer& operator=(const InstanceChannelServer&) = delete;

    // Makes the pipe `name` ("\\.\pipe\...") and serves it on a thread of its own, calling `onShow`
    // there for every "show". None, with the reason in `error`, when the pipe cannot be made first.
    static std::unique_ptr<InstanceChannelServer> open(const std::wstring& name, std::function<void()> onShow,
                                                       std::wstring& error);

private:
    struct State;
    explicit InstanceChannelServer(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
};

// A second start: sends "show" to the owner on pipe `name` and waits at most `waitMs` for "ok".
// The pipe must be served by process `ownerPid` (the lock's holder); an answer from any other
// process is not taken. False, with the reason in `error`, when the owner did not answer.
bool askOwnerToShow(const std::wstring& name, unsigned long ownerPid, unsigned long waitMs,
                    std::wstring& error);

} // namespace mirvalo::win
