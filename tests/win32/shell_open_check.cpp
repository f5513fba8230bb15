// Drives the link opener unit with the link given on the command line (nothing is opened without one).
#include "platform/win/win_shell_open.h"

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::wprintf(L"usage: shell_open_check https://example.org\n");
        return 0;
    }
    std::wstring error;
    if (!mirvalo::win::openAsDesktopUser(argv[1], error)) {
        std::fwprintf(stderr, L"not opened: %ls\n", error.c_str());
        return 1;
    }
    return 0;
}
