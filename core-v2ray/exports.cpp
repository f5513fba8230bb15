// The C interface of the real-core library: the eight exports of the product's core with the stand-in's
// string rules, plus two of its own: MStandinState (the pretend adapter, for the simulated Windows
// host) and MV2rayOutput (what v2ray wrote in this run, its access log among it, for tests).
// Nothing may throw across this boundary.

#include "native_strings.h"
#include "v2ray_core.h"

#include <mutex>

namespace {

std::mutex gCalls; // one call into the core at a time
mcore_v2ray::V2rayCore gCore(MCORE_V2RAY_PROGRAM);
mcore_standin::NativeStrings gStrings;

using mcore_standin::argument;

} // namespace

MCORE_EXPORT void MSetAsset(char* dir) {
    try {
        std::lock_guard guard(gCalls);
        gCore.setAsset(std::string(argument(dir)));
    } catch (...) {
    }
}

MCORE_EXPORT char* MStart(char* config) {
    try {
        std::lock_guard guard(gCalls);
        return gStrings.give(gCore.start(argument(config)));
    } catch (...) {
        return gStrings.give(std::string("core failed to start"));
    }
}

MCORE_EXPORT void MStop(void) {
    try {
        std::lock_guard guard(gCalls);
        gCore.stop();
    } catch (...) {
    }
}

MCORE_EXPORT std::int32_t MRunning(void) {
    try {
        std::lock_guard guard(gCalls);
        return gCore.running() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

MCORE_EXPORT char* MVersion(void) {
    try {
        return gStrings.give(std::string("mirvalo-v2ray 1.0 (Debian v2ray 4.34)"));
    } catch (...) {
        return nullptr;
    }
}

MCORE_EXPORT char* MStartTun(char* tun, char* proxy, std::int32_t mtu) {
    try {
        std::lock_guard guard(gCalls);
        return gStrings.give(gCore.startTun(argument(tun), argument(proxy), mtu));
    } catch (...) {
        return gStrings.give(std::string("adapter failed to start"));
    }
}

MCORE_EXPORT void MStopTun(void) {
    try {
        std::lock_guard guard(gCalls);
        gCore.stopTun();
    } catch (...) {
    }
}

MCORE_EXPORT void MFree(char* text) {
    gStrings.take(text);
}

MCORE_EXPORT char* MStandinState(void) {
    try {
        return gStrings.give(gCore.stateJson());
    } catch (...) {
        return nullptr;
    }
}

MCORE_EXPORT char* MV2rayOutput(void) {
    try {
        return gStrings.give(gCore.output());
    } catch (...) {
        return nullptr;
    }
}
