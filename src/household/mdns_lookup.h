#pragma once

#include "household/cancel_token.h"
#include "platform/timing.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace mirvalo {

// Where one-shot mDNS queries go: the mDNS group in the product, a responder on loopback in tests.
struct MdnsTarget {
    QString host;
    quint16 port = 5353;
};

// The IPv4 address announced for a DNS-SD service type ("_mirvalo._tcp.local"): its pointers in
// the order they came, each pointer's service records, each target's address records; the first
// address ends the search. One-shot queries from an ephemeral port ask for unicast answers; records
// that came already (as additional records, say) are not asked for again. Gives up after `cutoff`
// and closes its socket on every path.
QCoro::Task<std::optional<QString>> mdnsLookup(QString service, MdnsTarget target, Ms cutoff,
                                               std::shared_ptr<CancelToken> cancel);

// Sockets of look-ups still open (for the tests: none once every look-up has ended).
int mdnsOpenSockets();

} // namespace mirvalo
