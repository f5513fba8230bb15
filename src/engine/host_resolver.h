#pragma once

#include "platform/timing.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace mirvalo {

struct ResolveResult {
    QStringList addresses; // IPv4 addresses in the order the resolver gave them
    QString error;         // why the lookup failed or timed out; empty on success

    bool ok() const { return error.isEmpty(); }
};

// Name resolution to IPv4, behind a seam so that tests never ask a real resolver.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    virtual QCoro::Task<ResolveResult> resolveIPv4(QString host, Ms limit) = 0;
};

// HostResolver on QHostInfo; a lookup past its limit is aborted.
class SystemHostResolver final : public HostResolver {
public:
    QCoro::Task<ResolveResult> resolveIPv4(QString host, Ms limit) override;
};

} // namespace mirvalo
