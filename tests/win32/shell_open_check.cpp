// The link opener: an https link reaches the handler the system has for it, exactly as given; a file
// path and other schemes are refused without asking the shell, on both routes. Under Wine the https
// handler is this program itself (registered in the throw-away prefix), so nothing leaves the
// machine, and the link goes the route of a process that is not elevated: Wine's desktop shell does
// not answer reliably in a new prefix, so the elevated route through Explorer needs Windows. On Windows
// only the refusals are checked unless "--open" is given (then through the route the process has).
#include "platform/win/win_shell_open.h"

#include "check.h"

#include <fstream>
#include <string>

namespace {

std::wstring recordFile() {
    return check::tempFolder() + L"shell_open_check.url";
}

// The handler's side: writes the link it was given.
int record(const wchar_t* link) {
    std::ofstream out(recordFile().c_str(), std::ios::binary);
    out << check::shown(link);
    return 0;
}

bool registerHandler() {
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    const std::wstring command = L"\"" + std::wstring(self) + L"\" --record \"%1\"";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L"https\\shell\\open\\command", 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                    DWORD((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

std::string recorded() {
    for (int i = 0; i < 100; ++i) {
        std::ifstream in(recordFile().c_str(), std::ios::binary);
        std::string link((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!link.empty())
            return link;
        Sleep(100);
    }
    return {};
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--record")
        return record(argv[2]);
    using mirvalo::win::openAsDesktopUser;
    using mirvalo::win::openDirectly;
    DeleteFileW(recordFile().c_str());
    const wchar_t* refused[] = {L"C:\\Windows\\System32\\calc.exe",
                                L"\\\\127.0.0.1\\share\\setup.exe",
                                L"file:///C:/Windows/System32/calc.exe",
                                L"ms-settings:network",
                                L"calc.exe",
                                L"javascript:alert(1)",
                                L""};
    for (const wchar_t* link : refused) {
        for (const auto open : {openAsDesktopUser, openDirectly}) {
            std::wstring error;
            const bool opened = open(link, error);
            const std::string what = "refused: \"" + check::shown(link) + "\"";
            check::expect(!opened, what.c_str());
            check::equal(error, L"not a web, Telegram or mail link", what.c_str());
        }
    }
    const bool open = check::underWine() || (argc == 2 && std::wstring(argv[1]) == L"--open");
    if (open) {
        check::expect(!check::underWine() || registerHandler(), "the https handler registered");
        const std::wstring link = L"https://127.0.0.1:9/mirvalo?a=1&b=%D0%B8";
        std::wstring error;
        const bool opened = check::underWine() ? openDirectly(link, error) : openAsDesktopUser(link, error);
        std::printf("https: %s%s\n", opened ? "opened" : "not opened: ", check::shown(error).c_str());
        check::expect(opened, "the https link opened");
        if (check::underWine()) {
            const std::string got = recorded();
            check::equal(std::wstring(got.begin(), got.end()), link, "what the handler got");
        }
    }
    DeleteFileW(recordFile().c_str());
    return check::done("shell_open_check");
}
