/*
 * Resolves a host name to its IPv4 addresses with QHostInfo under a time limit. The lookup's
 * callback stores its answer in a waiter object and emits a signal, which the coroutine awaits;
 * the stored answer then tells a finished lookup from a timeout.
 */
#include "engine/host_resolver.h"

#include "platform/signal_wait.h"

#include <QHostInfo>
#include <QObject>
#include <memory>
#include <optional>

namespace mirvalo {

namespace {
// Turns the callback of QHostInfo into a signal that a coroutine can await with a limit.
class LookupWaiter : public QObject {
    Q_OBJECT
public:
    void take(const QHostInfo& answer) {
        // Stored before the signal, since the woken coroutine reads it.
        info = answer;
        Q_EMIT done();
    }
    std::optional<QHostInfo> info;
Q_SIGNALS:
    void done();
};
} // namespace

QCoro::Task<ResolveResult> SystemHostResolver::resolveIPv4(QString host, Ms limit) {
    auto waiter = std::make_unique<LookupWaiter>();
    LookupWaiter* w = waiter.get();
    // The waiter is also the context object, so Qt does not run the callback once it is destroyed.
    const int id = QHostInfo::lookupHost(host, w, [w](const QHostInfo& info) { w->take(info); });
    const WaitEnd end = co_await untilSignal(w, &LookupWaiter::done, limit);
    Q_UNUSED(end);
    const std::optional<QHostInfo>& info = waiter->info;
    if (!info) {
        QHostInfo::abortHostLookup(id);
        co_return ResolveResult{
            {}, QString::fromUtf8("lookup of %1 timed out after %2 ms").arg(host).arg(limit.count())};
    }
    if (info->error() != QHostInfo::NoError) {
        co_return ResolveResult{{}, info->errorString()};
    }
    ResolveResult result;
    // IPv6 addresses are dropped, so a host with no others gives ok() with an empty list.
    for (const QHostAddress& address : info->addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            result.addresses.append(address.toString());
        }
    }
    co_return result;
}

} // namespace mirvalo

#include "host_resolver.moc"
