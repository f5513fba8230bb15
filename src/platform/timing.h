#pragma once

#include <chrono>

namespace mirvalo {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Every period, delay and time-out of the client in one place. The defaults are the product's;
// tests shrink them (see Timing::shrunk) so that nothing waits for real minutes.
struct Timing {
    // Service transport.
    Ms apiConnectTimeout = 8s;
    Ms apiReceiveTimeout = 12s;
    // A whole request to the service, however its answer trickles in (never less than the two above).
    Ms apiExchangeLimit = 30s;
    Ms primaryReturnAfter = 600s;

    // Root flow and update checks.
    Ms sessionRetryDelay = 1500ms;
    Ms updateFirstCheck = 120s;
    Ms updateSecondCheck = 900s;
    Ms updatePeriod = 7200s;
    Ms updateOnShowMinGap = 1800s;
    Ms updateDownloadReceiveTimeout = 120s;
    // The whole installer download may take this long plus its size at the least rate it accepts.
    Ms updateDownloadFloor = 120s;
    // The release check's own client: connect, receive, and the whole exchange however it trickles.
    Ms updateConnectTimeout = 8s;
    Ms updateReceiveTimeout = 12s;
    Ms updateCheckLimit = 30s;
    // Between starting the installer and removing the tray icon before the exit.
    Ms updateInstallerPause = 800ms;

    // Main shell.
    Ms accountRetryFirst = 2s;
    Ms accountRetrySecond = 4s;
    Ms accountReloadPeriod = 10s;
    Ms parentalRefreshPeriod = 900s;
    Ms resumeRefreshMinGap = 60s;
    Ms reconnectDebounce = 700ms;
    Ms deviceNoticeDelay = 4s;
    Ms deviceNoticeShowFor = 9s;
    Ms telegramLinkPollInterval = 2s;
    // How long the shell's message bars stay: short notes, warnings and results, and the rest.
    Ms shellBarShort = 2s;
    Ms shellBarLong = 5s;
    Ms shellBarDefault = 4s;
    // At most one connection balloon in the tray per this gap; the connection details' clock tick.
    Ms connectionNoticeGap = 10s;
    Ms detailsTick = 1s;

    // Engine.
    Ms monitorTick = 2s;
    Ms retryAfterFailure = 60s;
    Ms dnsResolveTimeout = 5s;
    Ms traceTimeoutV4 = 8s;
    Ms traceTimeoutV6 = 4s;
    Ms tcpProbeTimeout = 2s;
    Ms pingTimeout = 3s;
    Ms verifyPause = 250ms;
    Ms entryFetchMinGap = 300s;
    Ms entryFetchTimeout = 6s;
    Ms quitDisconnectWait = 9s;
    Ms verifyRetryPause = 800ms;
    Ms plainProbeConnectTimeout = 4s;
    Ms traceProbeConnectTimeout = 5s;
    Ms probeReadTimeout = 6s;
    Ms tunResolvePause = 200ms;
    Ms verdictTimeout = 6s;
    Ms systemCommandTimeout = 30s;
    // One call into the native core (start, adapter up, stops); past it the engine gives up on the call.
    Ms coreCallLimit = 20s;
    // Upper bound for one engine step waiting for another (a running connect, a bypass removal).
    Ms engineWaitLimit = 180s;

    // Parental control.
    Ms parentalEdgeCheck = 60s;

    // Household device.
    Ms householdQuickTimeout = 700ms;
    Ms householdTimeout = 2s;
    Ms householdPollInterval = 5s;
    // Discovery stops waiting for mDNS answers after this long.
    Ms householdMdnsCutoff = 4s;

    // Diagnostic journal.
    Ms diagUrgentFlush = 20s;
    Ms diagPeriodicFlush = 600s;
    Ms diagConsentPeriod = 24h;
    // Switching off waits at most this long for an upload that is already running.
    Ms diagRunningFlushWait = 30s;

    // Sign-in screens.
    Ms telegramSignInPoll = 2s;
    Ms telegramSignInGiveUp = 120s;
    Ms activationPoll = 3s;
    // The countdown of a connection code on show.
    Ms loginCodeTick = 1s;
    // How long an e-mailed sign-in code signs in ("valid for 10 minutes").
    Ms emailCodeLifetime = 600s;

    // Every field divided by the same factor (at least 1 ms each), for tests.
    [[nodiscard]] Timing shrunk(int factor) const;
};

} // namespace mirvalo
