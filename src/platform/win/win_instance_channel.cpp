/*
 * Lets a second start of the program ask the running one to show itself, over a named pipe. The
 * server creates the pipe and starts a thread that takes one client at a time: it reads a fixed
 * request, runs the callback, answers and disconnects. The asking side opens the pipe, retrying
 * until its deadline, checks which process serves it and only then sends the request. All pipe
 * traffic is overlapped, so that waits can end on a time limit or, in the server, on the stop
 * event that the destructor sets.
 */
#include "platform/win/win_instance_channel.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <string_view>
#include <thread>

namespace mirvalo::win {

namespace {

constexpr char kShow[] = "show\n";
constexpr char kOk[] = "ok\n";
// Without the terminating NUL: 5 bytes for the request and 3 for the answer. Both sides rely on
// these fixed lengths to know how much to read.
constexpr DWORD kShowSize = sizeof(kShow) - 1;
constexpr DWORD kOkSize = sizeof(kOk) - 1;
// A client that says nothing useful is dropped after this long.
constexpr DWORD kClientWaitMs = 2000;

// SYSTEM and the Administrators only: the client runs elevated, its second start too.
constexpr wchar_t kPipeSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";

std::wstring failed(const wchar_t* what, DWORD code) {
    return std::wstring(what) + L" failed (error " + std::to_wstring(code) + L")";
}

// Owns one handle and closes it once. Both null and INVALID_HANDLE_VALUE count as empty, because
// CreateEventW reports failure with the first, CreateFileW and CreateNamedPipeW with the second.
class Handle {
public:
    explicit Handle(HANDLE h = nullptr)
        : _h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HANDLE h = nullptr) {
        if (_h && _h != INVALID_HANDLE_VALUE)
            CloseHandle(_h);
        _h = h;
    }
    bool valid() const { return _h && _h != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return _h; }

private:
    HANDLE _h;
};

// Waits for an overlapped operation that did not finish at once: true when it ended in time.
bool finish(HANDLE file, OVERLAPPED& overlapped, HANDLE stop, DWORD waitMs, DWORD& done) {
    // The operation's event comes first: when both are signalled, the lowest index is reported, so
    // a finished operation wins over a stop. Without a stop event only the first entry is waited
    // on.
    const HANDLE events[] = {overlapped.hEvent, stop};
    const DWORD which = WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, waitMs);
    if (which != WAIT_OBJECT_0) {
        // Cancelling is only a request. The blocking call after it waits until the system has let
        // go of the OVERLAPPED and the buffer, which live on the callers' stacks; returning
        // earlier would let it write into dead memory.
        CancelIoEx(file, &overlapped);
        GetOverlappedResult(file, &overlapped, &done, TRUE);
        return false;
    }
    return GetOverlappedResult(file, &overlapped, &done, FALSE) != FALSE;
}

// One overlapped read or write of `size` bytes, bounded in time.
bool transfer(HANDLE file, bool write, char* data, DWORD size, HANDLE stop, DWORD waitMs) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    DWORD done = 0;
    const BOOL now = write ? WriteFile(file, data, size, &done, &overlapped)
                           : ReadFile(file, data, size, &done, &overlapped);
    if (!now) {
        if (GetLastError() != ERROR_IO_PENDING || !finish(file, overlapped, stop, waitMs, done))
            return false;
    } else {
        GetOverlappedResult(file, &overlapped, &done, FALSE);
    }
    // A short transfer is a failure, and no second read fetches the rest: 3 bytes of a 5-byte
    // request do not count.
    return done == size;
}

} // namespace

// What the serving thread works on. The thread holds a plain pointer to it, so it must outlive the
// thread.
struct InstanceChannelServer::State {
    Handle pipe;
    // Manual-reset, so that once set it stays set and ends the current wait as well as later ones.
    Handle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Runs on the serving thread, and no other client is served until it returns. It must not
    // destroy the server, whose destructor joins this very thread.
    std::function<void()> onShow;
    std::thread thread;

    void serve() {
        Handle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        while (WaitForSingleObject(stop.get(), 0) != WAIT_OBJECT_0) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = connected.get();
            // The event is reused for each client, so a signal left from the last one must not
            // pass for a new connection.
            ResetEvent(connected.get());
            DWORD done = 0;
            bool ok = ConnectNamedPipe(pipe.get(), &overlapped) != FALSE;
            if (!ok) {
                const DWORD code = GetLastError();
                // ERROR_PIPE_CONNECTED means that a client got in before this call, which is as
                // good as a connection. Otherwise the wait has no time limit and ends with a
                // client or the stop event.
                ok = code == ERROR_PIPE_CONNECTED ||
                     (code == ERROR_IO_PENDING && finish(pipe.get(), overlapped, stop.get(), INFINITE, done));
            }
            if (ok) {
                char request[kShowSize] = {};
                if (transfer(pipe.get(), false, request, kShowSize, stop.get(), kClientWaitMs) &&
                    std::string_view(request, kShowSize) == std::string_view(kShow, kShowSize)) {
                    if (onShow)
                        onShow();
                    // A writable copy, because transfer() takes the same non-const pointer for
                    // reading and writing.
                    char answer[kOkSize + 1] = "ok\n";
                    transfer(pipe.get(), true, answer, kOkSize, stop.get(), kClientWaitMs);
                    // Disconnecting throws away what the client has not read yet, so the answer
                    // has to be taken first.
                    FlushFileBuffers(pipe.get());
                }
            }
            // Also reached after a failed connection or a wrong request, which gets no answer. It
            // frees the only pipe instance for the next client.
            DisconnectNamedPipe(pipe.get());
        }
    }
};

InstanceChannelServer::InstanceChannelServer(std::unique_ptr<State> state)
    : _state(std::move(state)) {}

// The order matters: the event wakes the thread, the join waits for it to leave serve(), and only
// then are the pipe and the events closed with the state.
InstanceChannelServer::~InstanceChannelServer() {
    SetEvent(_state->stop.get());
    if (_state->thread.joinable())
        _state->thread.join();
}

// Returns null with `error` set when a step fails. The thread is started last, so on those returns
// nothing is running yet and the handles close with `state`.
std::unique_ptr<InstanceChannelServer>
InstanceChannelServer::open(const std::wstring& name, std::function<void()> onShow, std::wstring& error) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSddl, SDDL_REVISION_1, &sd, nullptr)) {
        error = failed(L"ConvertStringSecurityDescriptorToSecurityDescriptor", GetLastError());
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
    auto state = std::make_unique<State>();
    state->pipe.reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64, 64, 0,
        &attributes));
    // Taken before LocalFree, which may change the last error.
    const DWORD code = GetLastError();
    LocalFree(sd);
    if (!state->pipe.valid()) {
        // ERROR_ACCESS_DENIED: a pipe of that name was there first, made by another process.
        error = failed(L"CreateNamedPipe (first instance)", code);
        return nullptr;
    }
    // The first instance decides how many there may be: one that is not ours says another process made
    // the pipe first (what FILE_FLAG_FIRST_PIPE_INSTANCE refuses on Windows; Wine joins it).
    DWORD instances = 0;
    if (!GetNamedPipeInfo(state->pipe.get(), nullptr, nullptr, nullptr, &instances) || instances != 1) {
        error = L"a pipe of that name was made by another process first";
        return nullptr;
    }
    if (!state->stop.valid()) {
        error = failed(L"CreateEvent", GetLastError());
        return nullptr;
    }
    state->onShow = std::move(onShow);
    // Stays valid when `state` is moved into the server below, as the move hands over the pointer
    // and not the object.
    State* serving = state.get();
    state->thread = std::thread([serving] { serving->serve(); });
    return std::unique_ptr<InstanceChannelServer>(new InstanceChannelServer(std::move(state)));
}

// Asks once for the window and returns true only after the full answer has come. `waitMs` covers
// opening and exchange together; with 0 the pipe is still tried once.
bool askOwnerToShow(const std::wstring& name, unsigned long ownerPid, unsigned long waitMs,
                    std::wstring& error) {
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    // The test comes before the subtraction because the values are unsigned: past the deadline the
    // difference would wrap round to a huge wait.
    const auto left = [deadline] {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? DWORD(0) : DWORD(deadline - now);
    };
    Handle pipe;
    // The owner may hold the lock and not serve yet, or serve another second start.
    while (true) {
        // The server may identify this process, never act as it.
        pipe.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                               nullptr));
        if (pipe.valid())
            break;
        const DWORD code = GetLastError();
        // Only a pipe that does not exist yet or is busy is worth another try; any other error,
        // such as denied access, ends the attempt at once.
        if ((code != ERROR_FILE_NOT_FOUND && code != ERROR_PIPE_BUSY) || left() == 0) {
            error = failed(L"opening the channel", code);
            return false;
        }
        // WaitNamedPipeW returns at once when there is no such pipe, so that case sleeps instead
        // of spinning. A wait that succeeds reserves nothing: another client may be faster, and
        // the loop then goes round again.
        if (code == ERROR_PIPE_BUSY)
            WaitNamedPipeW(name.c_str(), std::min<DWORD>(left(), 200));
        else
            Sleep(std::min<DWORD>(left(), 50));
    }
    ULONG server = 0;
    // Comes before the first write, so a pipe of the right name in another process gets no
    // request.
    if (!GetNamedPipeServerProcessId(pipe.get(), &server) || server != ownerPid) {
        error = L"the channel is served by process " + std::to_wstring(server) + L", not by the owner " +
                std::to_wstring(ownerPid);
        return false;
    }
    char request[kShowSize + 1] = "show\n";
    char answer[kOkSize] = {};
    // Opening may have used up the time, so each transfer still gets at least 1 ms. The answer is
    // read only if the whole request was written.
    if (!transfer(pipe.get(), true, request, kShowSize, nullptr, std::max<DWORD>(left(), 1)) ||
        !transfer(pipe.get(), false, answer, kOkSize, nullptr, std::max<DWORD>(left(), 1)) ||
        std::string_view(answer, kOkSize) != std::string_view(kOk, kOkSize)) {
        error = L"the owner did not answer";
        return false;
    }
    return true;
}

} // namespace mirvalo::win
