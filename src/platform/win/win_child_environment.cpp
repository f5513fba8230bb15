/*
 * Builds a fixed environment for child processes and packs it into the form CreateProcessW reads.
 * The two folder paths asked of Windows are the base of most values, and without both the result
 * is empty. The list is sorted once all entries are in, and packing keeps the order it is given.
 */
#include "platform/win/win_child_environment.h"

#include <windows.h>

#include <algorithm>

namespace mirvalo::win {

namespace {

// The system calls return the length without the NUL on success, 0 on failure, and the size they
// need when the buffer is too small, so a result above MAX_PATH means that `path` was not filled.
std::wstring folder(UINT (*ask)(LPWSTR, UINT)) {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = ask(path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::wstring(path, length);
}

UINT windowsFolder(LPWSTR path, UINT size) {
    // The system's own Windows folder: GetWindowsDirectory answers a per-user one on a terminal server.
    return GetSystemWindowsDirectoryW(path, size);
}

// A plain function, because on 32-bit x86 the calling convention of the system call does not fit
// the pointer that folder() takes.
UINT systemFolder(LPWSTR path, UINT size) {
    return GetSystemDirectoryW(path, size);
}

// Ordinal, so the order does not depend on the user's locale.
bool lessIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_LESS_THAN;
}

} // namespace

Environment childEnvironment(const std::wstring& tempFolder) {
    const std::wstring windows = folder(windowsFolder);
    const std::wstring system = folder(systemFolder);
    // Insists on a path that begins with a drive, such as "C:\Windows", since SystemDrive is cut
    // from its first two characters.
    if (windows.size() < 3 || windows[1] != L':' || system.empty())
        return {};
    Environment environment{
        {L"ComSpec", system + L"\\cmd.exe"},
        {L"PATH",
         system + L";" + windows + L";" + system + L"\\Wbem;" + system + L"\\WindowsPowerShell\\v1.0\\"},
        {L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
        {L"PSModuleAnalysisCachePath", L"NUL"},
        {L"PSModulePath", system + L"\\WindowsPowerShell\\v1.0\\Modules"},
        {L"SystemDrive", windows.substr(0, 2)},
        {L"SystemRoot", windows},
        {L"windir", windows},
    };
    if (!tempFolder.empty()) {
        environment.emplace_back(L"TEMP", tempFolder);
        environment.emplace_back(L"TMP", tempFolder);
    }
    // Must come after TEMP and TMP are appended; ignoring case puts "windir" after "TMP".
    std::sort(environment.begin(), environment.end(),
              [](const auto& a, const auto& b) { return lessIgnoringCase(a.first, b.first); });
    return environment;
}

std::wstring environmentBlock(const Environment& environment) {
    std::wstring block;
    for (const auto& [name, value] : environment) {
        block += name + L"=" + value;
        // Added as a character: an L"\0" literal would count as an empty string and add nothing.
        // A=1 and B=2 give "A=1", NUL, "B=2", NUL, NUL.
        block += L'\0';
    }
    block += L'\0';
    return block;
}

} // namespace mirvalo::win
