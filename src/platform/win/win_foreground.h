#pragma once

namespace mirvalo::win {

// Lets the process `processId` bring its window to the front. Windows refuses a raise from a
// process that is not in the foreground; the one the user just started is, and passes the right on.
// Only to one process: 0 and ASFW_ANY (every process) are refused.
bool allowForegroundFor(unsigned long processId);

} // namespace mirvalo::win
