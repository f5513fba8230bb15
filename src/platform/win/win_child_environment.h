#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mirvalo::win {

using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

// The whole environment of every program the elevated client starts, built from nothing: the user
// sets the client's own environment (HKCU\Environment needs no rights), and a variable such as
// COR_ENABLE_PROFILING would make a child load what it names. Only what Windows programs need, each
// value from the system's own answer, never from the client's environment:
//   SystemRoot, windir   the Windows folder (GetSystemWindowsDirectory)
//   SystemDrive          its drive ("C:")
//   ComSpec              cmd.exe in the system folder (GetSystemDirectory)
//   PATHEXT              the system's default list
//   PATH                 the system folders only: System32, Windows, Wbem, WindowsPowerShell\v1.0
//   TEMP, TMP            `tempFolder` (the client's protected folder), left out when empty
//   PSModulePath         the system's PowerShell modules only
//   PSModuleAnalysisCachePath  NUL: no module cache in the user's profile
// Sorted by name, as CreateProcess wants a block. Empty when the system does not name its folders.
Environment childEnvironment(const std::wstring& tempFolder);

// The block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT: "name=value" strings, each ended by
// NUL, and one NUL more.
std::wstring environmentBlock(const Environment& environment);

} // namespace mirvalo::win
