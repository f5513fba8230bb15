#pragma once

#include <QString>
#include <optional>

namespace mirvalo {

// A folder that only the system and administrators can write, for files the elevated client writes
// and then runs or hands to the system. On Windows %ProgramData%\Mirvalo with its own access list
// (platform/win/win_protected_folder); elsewhere a folder of the current user with mode 0700, which
// stands in for it on a development machine.
//
// Whatever is already at `path` is taken over only when it is a real folder whose owner could not be
// anyone else (never a link); anything else there is moved aside, not followed. None, with the
// reason in `why`, when the folder cannot be made.
std::optional<QString> makeProtectedFolder(const QString& path, QString* why = nullptr);

// The client's own protected folder, made on first use; none when it cannot be made.
std::optional<QString> protectedFolder(QString* why = nullptr);

} // namespace mirvalo
