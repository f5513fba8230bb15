#pragma once

#include <string>

namespace mirvalo::win {

// The folder where the elevated client keeps files that it later runs or hands to the system (netsh
// scripts, the autostart task, a downloaded installer): %ProgramData%\Mirvalo, owned by the
// Administrators group and writable only by SYSTEM and Administrators, inheriting nothing from its
// parent. The path, or an empty text with the reason in `error`.
std::wstring protectedFolder(std::wstring& error);

// Makes `path` such a folder. A folder that is already there is kept only when SYSTEM or the
// Administrators own it (nobody else can have made it), its list lets nobody else in (nobody else can
// have left a file there) and it is no link; its access list is then set again. Anything else of
// that name, a folder open to others with whatever was put in it included, is moved aside first,
// never followed, and a new folder takes its place.
bool makeProtectedFolder(const std::wstring& path, std::wstring& error);

} // namespace mirvalo::win
