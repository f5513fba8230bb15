/*
 * Fetches the system directory's path through GetSystemDirectoryW.
 */
#include "platform/win/win_system_folder.h"

#include <windows.h>

namespace mirvalo::win {

std::wstring systemFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH + 1);
    // For a buffer that is too small the call returns the size it needs, so a large number is a
    // failure too.
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(path, length);
}

} // namespace mirvalo::win
