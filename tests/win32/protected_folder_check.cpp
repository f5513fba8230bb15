// Drives the protected folder unit: makes a folder in the temporary folder twice (the second time it
// takes over its own), removes it, and prints where the client's folder would be.
#include "platform/win/win_protected_folder.h"

#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) == 0)
        return 2;
    const std::wstring path =
        std::wstring(temp) + L"mirvalo-protected-check-" + std::to_wstring(GetCurrentProcessId());
    std::wstring error;
    for (int round = 0; round < 2; ++round) {
        if (!mirvalo::win::makeProtectedFolder(path, error)) {
            std::fwprintf(stderr, L"makeProtectedFolder: %ls\n", error.c_str());
            return 1;
        }
    }
    RemoveDirectoryW(path.c_str());
    const std::wstring folder = mirvalo::win::protectedFolder(error);
    std::wprintf(L"protected folder: %ls\n", folder.empty() ? error.c_str() : folder.c_str());
    return 0;
}
