// Drives the system folder unit: prints the folder the client starts its system commands from.
#include "platform/win/win_system_folder.h"

#include <cstdio>

int wmain() {
    const std::wstring folder = mirvalo::win::systemFolder();
    if (folder.empty())
        return 1;
    std::wprintf(L"system folder: %ls\n", folder.c_str());
    return 0;
}
