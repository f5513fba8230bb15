// Links the foreground grant that a second start gives the running client before asking it to show.
#include "platform/win/win_foreground.h"

#include <cstdio>
#include <windows.h>

int wmain() {
    const bool granted = mirvalo::win::allowForegroundFor(GetCurrentProcessId());
    std::printf("granted: %d\n", granted ? 1 : 0);
    return 0;
}
