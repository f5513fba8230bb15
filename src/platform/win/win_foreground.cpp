#include "platform/win/win_foreground.h"

#include <windows.h>

namespace mirvalo::win {

bool allowForegroundFor(unsigned long processId) {
    // ASFW_ANY would let every process take the foreground.
    if (processId == 0 || processId == static_cast<unsigned long>(ASFW_ANY))
        return false;
    return AllowSetForegroundWindow(static_cast<DWORD>(processId)) != FALSE;
}

} // namespace mirvalo::win
