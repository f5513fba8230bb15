#pragma once

#include <string>

namespace mirvalo::win {

// Opens a link with the handler of the signed-in user (browser, Telegram). The client runs elevated,
// and a handler it started itself would run elevated too; so an elevated process asks the desktop's
// shell (Explorer, running as the user) to open the link. No fallback to starting the handler itself:
// a link that cannot be opened that way is not opened. A process that is not elevated opens the link
// directly. Only https, http, Telegram ("tg:") and mail links are opened: a file path or any other
// scheme is refused without asking the shell. False, with the reason in `error`, when it did not open.
bool openAsDesktopUser(const std::wstring& link, std::wstring& error);

// What a process that is not elevated does: the same links only, handed to ShellExecute.
bool openDirectly(const std::wstring& link, std::wstring& error);

} // namespace mirvalo::win
