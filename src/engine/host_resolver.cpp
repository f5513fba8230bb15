/*
 * Resolves a host name to its IPv4 addresses by awaiting the answer of QHostInfo as a signal, up
 * to a limit.
 */
#include "engine/host_resolver.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QObject>
#include <memory>

namespace mirvalo {

namespace {
// Turns the callback of QHostInfo into a signal that a coroutine can await with a limit.
class LookupWaiter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done(const QHostInfo& info);
};
} // namespace

QCoro::Task<ResolveResult> SystemHostResolver::resolveIPv4(QString host, Ms limit) {
    auto waiter = std::make_unique<LookupWaiter>();
    LookupWaiter* w = waiter.get();
    // The waiter is also the context object of the lookup, so the callback is not delivered once
    // the waiter is destroyed and `w` cannot dangle.
    const int id = QHostInfo::lookupHost(host, w, [w](const QHostInfo& info) { Q_EMIT w->done(info); });
    const auto info = co_await qCoro(w, &LookupWaiter::done, limit);
    if (!info) {
        QHostInfo::abortHostLookup(id);
        co_return ResolveResult{
            {}, QString::fromUtf8("lookup of %1 timed out after %2 ms").arg(host).arg(limit.count())};
    }
    if (info->error() != QHostInfo::NoError) {
        co_return ResolveResult{{}, info->errorString()};
    }
    ResolveResult result;
    // A host with only IPv6 addresses ends with an empty list and no error, so ok() does not
    // promise an address.
    for (const QHostAddress& address : info->addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            result.addresses.append(address.toString());
        }
    }
    co_return result;
}

} // namespace mirvalo

#include "host_resolver.moc"
