/*
 * Hands this process's right to set the foreground window to another process.
 */
#include "platform/win/win_foreground.h"

#include <windows.h>

namespace mirvalo::win {

bool allowForegroundFor(unsigned long processId) {
    return AllowSetForegroundWindow(static_cast<DWORD>(processId)) != FALSE;
}

} // namespace mirvalo::win
