// The single instance's channel: the owner's pipe is the first instance or none (a pipe planted
// before is not joined), a second start's "show" reaches it and is answered, an answer from a
// process other than the lock's holder is not taken, and a server sees the second start only at the
// identification level, never able to act as it.
#include "platform/win/win_instance_channel.h"

#include "check.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

using mirvalo::win::askOwnerToShow;
using mirvalo::win::InstanceChannelServer;

std::wstring pipeName(const wchar_t* what) {
    return L"\\\\.\\pipe\\Mirvalo-check-" + std::wstring(what) + L"-" +
           std::to_wstring(GetCurrentProcessId());
}

// A server of another process's kind: it takes the second start's request and asks how far it may
// act as that client.
SECURITY_IMPERSONATION_LEVEL levelSeenBySquatter(const std::wstring& name) {
    const HANDLE pipe =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr);
    std::atomic<int> level{-1};
    std::thread squatter([&] {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        char request[5] = {};
        DWORD got = 0;
        ReadFile(pipe, request, sizeof request, &got, nullptr);
        if (ImpersonateNamedPipeClient(pipe)) {
            HANDLE token = nullptr;
            if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
                SECURITY_IMPERSONATION_LEVEL seen = SecurityAnonymous;
                DWORD size = 0;
                if (GetTokenInformation(token, TokenImpersonationLevel, &seen, sizeof seen, &size))
                    level = int(seen);
                CloseHandle(token);
            }
            RevertToSelf();
        }
        DWORD written = 0;
        WriteFile(pipe, "ok\n", 3, &written, nullptr);
        FlushFileBuffers(pipe);
        DisconnectNamedPipe(pipe);
    });
    std::wstring error;
    askOwnerToShow(name, GetCurrentProcessId(), 5000, error);
    squatter.join();
    CloseHandle(pipe);
    return SECURITY_IMPERSONATION_LEVEL(level.load());
}

} // namespace

int wmain() {
    const DWORD self = GetCurrentProcessId();
    std::atomic<int> shown{0};
    std::wstring error;
    const std::wstring name = pipeName(L"owner");
    auto owner = InstanceChannelServer::open(
        name, [&] { ++shown; }, error);
    check::expect(owner != nullptr, "the owner's channel is made");

    // A second pipe of that name is no first instance.
    // Windows refuses it as no first instance (5); Wine as one more than the pipe allows (231).
    auto again = InstanceChannelServer::open(name, {}, error);
    check::expect(again == nullptr, "a second first instance is refused");
    check::equal(error,
                 check::underWine() ? L"CreateNamedPipe (first instance) failed (error 231)"
                                    : L"CreateNamedPipe (first instance) failed (error 5)",
                 "its reason");

    // A pipe planted under the name before the owner starts: the owner does not join it.
    const std::wstring plantedName = pipeName(L"planted");
    const HANDLE planted =
        CreateNamedPipeW(plantedName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                         PIPE_UNLIMITED_INSTANCES, 64, 64, 0, nullptr);
    check::expect(planted != INVALID_HANDLE_VALUE, "the pipe is planted");
    check::expect(InstanceChannelServer::open(plantedName, {}, error) == nullptr,
                  "a planted pipe is not joined");
    // Windows refuses the first instance (5); Wine makes it, and the pipe's own count tells.
    check::equal(error,
                 check::underWine() ? L"a pipe of that name was made by another process first"
                                    : L"CreateNamedPipe (first instance) failed (error 5)",
                 "the planted pipe's reason");
    CloseHandle(planted);

    // A second start's "show" is answered, twice.
    for (int round = 1; round <= 2; ++round) {
        error.clear();
        check::expect(askOwnerToShow(name, self, 5000, error), "the owner answers");
        check::equal(error, L"", "no reason");
        check::equal(static_cast<unsigned long>(shown.load()), static_cast<unsigned long>(round),
                     "shows heard");
    }

    // The answer of a process other than the lock's holder is not taken.
    check::expect(!askOwnerToShow(name, self + 4, 5000, error), "another process's channel is not taken");
    check::equal(error,
                 L"the channel is served by process " + std::to_wstring(self) + L", not by the owner " +
                     std::to_wstring(self + 4),
                 "its reason");
    check::equal(static_cast<unsigned long>(shown.load()), 2, "no show heard from it");

    // A server may identify a second start, never act as it. Wine ignores the quality of service a
    // client asks for and hands every server the impersonation level: that needs Windows.
    const SECURITY_IMPERSONATION_LEVEL level = levelSeenBySquatter(pipeName(L"squatter"));
    std::printf("impersonation level a server gets: %d\n", int(level));
    check::equal(
        static_cast<unsigned long>(level),
        static_cast<unsigned long>(check::underWine() ? SecurityImpersonation : SecurityIdentification),
        "the server's impersonation level");

    // The owner gone, its thread ends and a second start fails in time.
    owner.reset();
    const ULONGLONG before = GetTickCount64();
    check::expect(!askOwnerToShow(name, self, 300, error), "no owner, no answer");
    check::equal(error, L"opening the channel failed (error 2)", "no owner's reason");
    check::expect(GetTickCount64() - before < 5000, "no owner: the wait is bounded");
    return check::done("instance_channel_check");
}
