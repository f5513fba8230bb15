/*
 * Turns probe outcomes into a verdict, which one success takes back.
 */
#include "engine/tunnel_watchdog.h"

namespace mirvalo {

bool TunnelWatchdog::record(bool ok) {
    if (ok) {
        failures = 0;
        return false;
    }
    ++failures;
    return failures >= threshold;
}

} // namespace mirvalo
