#pragma once

#include <QtGlobal>

namespace mirvalo {

// Passes this process's right to raise a window on to `processId` (the running client that a second
// start asks to show itself). Windows demands it; other desktops raise without it.
bool allowForegroundFor(qint64 processId);

} // namespace mirvalo
