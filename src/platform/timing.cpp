/*
 * Divides a whole set of waiting times by one factor. The private list of field pointers is what
 * makes this possible without naming each field again: the method copies the struct, walks the
 * list over the copy and rewrites what it points to. A compile-time size check ties the list to
 * the struct, so the two have to change together.
 */
#include "platform/timing.h"

#include <algorithm>
#include <array>

namespace mirvalo {

namespace {

// Every field of Timing; the static_assert below fails the build when one is added here but not there.
auto allFields(Timing& t) {
    // The array's element type and length are deduced from these pointers, so an entry that is not
    // an Ms breaks the build. The pointers lead into `t` and are good only while that object
    // lives.
    return std::array{&t.apiConnectTimeout,
                      &t.apiReceiveTimeout,
                      &t.apiExchangeLimit,
                      &t.primaryReturnAfter,
                      &t.sessionRetryDelay,
                      &t.updateFirstCheck,
                      &t.updateSecondCheck,
                      &t.updatePeriod,
                      &t.updateOnShowMinGap,
                      &t.updateDownloadReceiveTimeout,
                      &t.updateDownloadFloor,
                      &t.updateConnectTimeout,
                      &t.updateReceiveTimeout,
                      &t.updateCheckLimit,
                      &t.updateInstallerPause,
                      &t.accountRetryFirst,
                      &t.accountRetrySecond,
                      &t.accountReloadPeriod,
                      &t.parentalRefreshPeriod,
                      &t.resumeRefreshMinGap,
                      &t.reconnectDebounce,
                      &t.deviceNoticeDelay,
                      &t.deviceNoticeShowFor,
                      &t.telegramLinkPollInterval,
                      &t.shellBarShort,
                      &t.shellBarLong,
                      &t.shellBarDefault,
                      &t.connectionNoticeGap,
                      &t.detailsTick,
                      &t.monitorTick,
                      &t.retryAfterFailure,
                      &t.dnsResolveTimeout,
                      &t.traceTimeoutV4,
                      &t.traceTimeoutV6,
                      &t.tcpProbeTimeout,
                      &t.pingTimeout,
                      &t.verifyPause,
                      &t.entryFetchMinGap,
                      &t.entryFetchTimeout,
                      &t.quitDisconnectWait,
                      &t.verifyRetryPause,
                      &t.plainProbeConnectTimeout,
                      &t.traceProbeConnectTimeout,
                      &t.probeReadTimeout,
                      &t.tunResolvePause,
                      &t.verdictTimeout,
                      &t.systemCommandTimeout,
                      &t.coreCallLimit,
                      &t.engineWaitLimit,
                      &t.parentalEdgeCheck,
                      &t.householdQuickTimeout,
                      &t.householdTimeout,
                      &t.householdPollInterval,
                      &t.householdMdnsCutoff,
                      &t.diagUrgentFlush,
                      &t.diagPeriodicFlush,
                      &t.diagConsentPeriod,
                      &t.diagRunningFlushWait,
                      &t.telegramSignInPoll,
                      &t.telegramSignInGiveUp,
                      &t.activationPoll,
                      &t.loginCodeTick,
                      &t.emailCodeLifetime};
}

// Works because Timing holds nothing but Ms values: its size divided by sizeof(Ms) is then its
// number of fields. A member of another type would upset the sum. Only the count is compared, so
// each field must stand in the list exactly once. The call inside decltype is never run.
static_assert(sizeof(Timing) == std::tuple_size_v<decltype(allFields(std::declval<Timing&>()))> * sizeof(Ms),
              "a Timing field is missing from allFields()");

} // namespace

// Leaves this object as it is and returns a changed copy. With a factor of 100, 8 s becomes 80 ms
// and 250 ms becomes 2 ms, as the division drops the remainder; with 1000, 250 ms would give 0 and
// is raised to 1 ms.
Timing Timing::shrunk(int factor) const {
    Timing t = *this;
    // A factor of zero or less counts as 1, which avoids a division by zero and a negative time.
    const auto divisor = std::max(1, factor);
    for (Ms* field : allFields(t)) {
        *field = std::max(Ms(1), Ms(field->count() / divisor));
    }
    return t;
}

} // namespace mirvalo
