#pragma once

namespace mirvalo {

// Counts consecutive failed tunnel probes; the tunnel counts as dead from the `threshold`-th on.
struct TunnelWatchdog {
    int threshold = 3;
    int failures = 0;

    // A probe's outcome. Yields true when the tunnel is now to be treated as dead.
    bool record(bool ok);
    void reset() { failures = 0; }
};

} // namespace mirvalo
