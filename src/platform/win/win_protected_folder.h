#pragma once

#include <string>

namespace mirvalo::win {

// The folder where the elevated client keeps files that it later runs or hands to the system (netsh
// scripts, the autostart task, a downloaded installer): %ProgramData%\Mirvalo, owned by the
// Administrators group and writable only by SYSTEM and Administrators, inheriting nothing from its
// parent. The path, or an empty text with the reason in `error`.
std::wstring protectedFolder(std::wstring& error);

// Makes `path` such a folder. A folder that is already there is taken over only when SYSTEM or the
// Administrators own it (nobody else can have made it) and it is no link; anything else of that
// name is moved aside first, never followed. Its access list is then set again.
bool makeProtectedFolder(const std::wstring& path, std::wstring& error);

} // namespace mirvalo::win
