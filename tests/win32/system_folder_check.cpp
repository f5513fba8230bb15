// The system folder comes from the system, whatever the environment that the user sets says.
#include "platform/win/win_system_folder.h"

#include "check.h"

int wmain() {
    // What a process of the user can plant in the client's environment.
    SetEnvironmentVariableW(L"SystemRoot", L"C:\\Users\\Public\\planted");
    SetEnvironmentVariableW(L"windir", L"C:\\Users\\Public\\planted");
    SetEnvironmentVariableW(L"PATH", L"C:\\Users\\Public\\planted");
    const std::wstring folder = mirvalo::win::systemFolder();
    std::printf("system folder: %s\n", check::shown(folder).c_str());
    if (check::underWine()) {
        check::equal(folder, L"C:\\windows\\system32", "the system folder under Wine");
    } else {
        wchar_t windows[MAX_PATH + 1] = {};
        const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
        const std::wstring want = std::wstring(windows, length) + L"\\system32";
        check::expect(CompareStringOrdinal(folder.c_str(), -1, want.c_str(), -1, TRUE) == CSTR_EQUAL,
                      "the system folder is the Windows folder's system32");
    }
    const DWORD cmd = GetFileAttributesW((folder + L"\\cmd.exe").c_str());
    check::expect(cmd != INVALID_FILE_ATTRIBUTES && (cmd & FILE_ATTRIBUTE_DIRECTORY) == 0,
                  "cmd.exe is in the system folder");
    return check::done("system_folder_check");
}
