/*
 * Refuses ids of zero or below; outside Windows a positive id succeeds without a system call.
 */
#include "platform/foreground.h"

#ifdef Q_OS_WIN
#include "platform/win/win_foreground.h"
#endif

namespace mirvalo {

bool allowForegroundFor(qint64 processId) {
#ifdef Q_OS_WIN
    return processId > 0 && win::allowForegroundFor(static_cast<unsigned long>(processId));
#else
    return processId > 0;
#endif
}

} // namespace mirvalo
