// The C interface of the stand-in core: the eight exports of the product's core, plus four of its
// own for the simulated host, the demo and tests (MStandinState, MStandinOutstanding, MStandinReset,
// MStandinSetDelay).
//
// Strings cross as NUL-terminated UTF-8. Every string the library returns is allocated here and
// must come back through MFree; MStandinOutstanding counts those that have not, so a test can see
// that the caller freed every one. Nothing may throw across this boundary.

#include "native_strings.h"
#include "standin_core.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex gLock;
mcore_standin::StandinCore gCore;
mcore_standin::NativeStrings gStrings;
std::atomic<std::int32_t> gDelayMs{0};

// The product's core takes seconds to bring an adapter up; the stand-in can be told to take its time
// too. The pause comes before the lock, so the state stays readable meanwhile.
void takeTime() {
    if (const std::int32_t ms = gDelayMs.load(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

MCORE_EXPORT void MSetAsset(char* dir) {
    try {
        std::lock_guard guard(gLock);
        gCore.setAsset(std::string(mcore_standin::argument(dir)));
    } catch (...) {
    }
}

MCORE_EXPORT char* MStart(char* config) {
    try {
        takeTime();
        std::lock_guard guard(gLock);
        return gStrings.give(gCore.start(mcore_standin::argument(config)));
    } catch (...) {
        return gStrings.give(std::string("core failed to start"));
    }
}

MCORE_EXPORT void MStop(void) {
    try {
        takeTime();
        std::lock_guard guard(gLock);
        gCore.stop();
    } catch (...) {
    }
}

MCORE_EXPORT std::int32_t MRunning(void) {
    try {
        std::lock_guard guard(gLock);
        return gCore.running() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

MCORE_EXPORT char* MVersion(void) {
    try {
        return gStrings.give(std::string("mirvalo-standin 1.0"));
    } catch (...) {
        return nullptr;
    }
}

MCORE_EXPORT char* MStartTun(char* tun, char* proxy, std::int32_t mtu) {
    try {
        takeTime();
        std::lock_guard guard(gLock);
        return gStrings.give(
            gCore.startTun(mcore_standin::argument(tun), mcore_standin::argument(proxy), mtu));
    } catch (...) {
        return gStrings.give(std::string("adapter failed to start"));
    }
}

#ifndef MCORE_STANDIN_WITHOUT_STOPTUN
MCORE_EXPORT void MStopTun(void) {
    try {
        takeTime();
        std::lock_guard guard(gLock);
        gCore.stopTun();
    } catch (...) {
    }
}
#endif

MCORE_EXPORT void MFree(char* text) {
    gStrings.take(text);
}

MCORE_EXPORT char* MStandinState(void) {
    try {
        std::lock_guard guard(gLock);
        return gStrings.give(gCore.stateJson());
    } catch (...) {
        return nullptr;
    }
}

MCORE_EXPORT std::int32_t MStandinOutstanding(void) {
    return gStrings.outstanding();
}

MCORE_EXPORT void MStandinReset(void) {
    gDelayMs = 0;
    try {
        std::lock_guard guard(gLock);
        gCore.reset();
    } catch (...) {
    }
}

// Start, stop and the adapter calls each take `ms` milliseconds from now on (0: at once).
MCORE_EXPORT void MStandinSetDelay(std::int32_t ms) {
    gDelayMs = ms < 0 ? 0 : ms;
}
