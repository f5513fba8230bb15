/*
 * Installs and removes the tunnel's routes by running route and netsh one after another, with the
 * journal saved around the changes. `bringUp` finds the way out and the server's address first,
 * then sets the adapter address, the server's host route, the half-space routes, the DNS server
 * and the IPv6 block. Its members record what was installed, and the two remove methods work from
 * them, while `undo` works only from the journal it is given. Each command is a suspension during
 * which the object may be destroyed, so every method holds a `QPointer` to itself and tests it
 * before touching a member again.
 */
#include "engine/route_table.h"

#include "engine/core_config.h"
#include "engine/engine_commands.h"
#include "engine/journal_store.h"
#include "engine/route_rules.h"
#include "engine/tun_adapters.h"
#include "i18n/mstrings.h"

#include <QPointer>

namespace mirvalo {

namespace {

const QString kRoute = QStringLiteral("route");
const QString kNetsh = QStringLiteral("netsh");

QString orNull(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

} // namespace

RouteTable::RouteTable(Platform platform, EngineCommands& commands, JournalStore& journal,
                       TunAdapters& adapters, CoreConfig& config, QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _commands(commands)
    , _journal(journal)
    , _adapters(adapters)
    , _config(config) {}

QCoro::Task<std::optional<OutboundPath>> RouteTable::outboundPath() {
    QPointer<RouteTable> self(this);
    const CommandResult result =
        co_await _commands.powershell(routes::kOutboundQuery, CommandOptions::Encoding::Utf8);
    if (!self)
        co_return std::nullopt;
    // The output is parsed only if the command started and ended in time; otherwise it could be
    // missing or cut short.
    if (!result.started || result.timedOut) {
        _commands.log(QStringLiteral("выход наружу не определён: ") + result.error);
        co_return std::nullopt;
    }
    // The own adapter's index is passed so that a route through the running tunnel is not taken
    // for the physical way out.
    const routes::OutboundPick pick = routes::pickOutbound(result.out.toUtf8(), _adapters.own());
    if (!pick.error.isEmpty()) {
        _commands.log(QStringLiteral("выход наружу не определён: ") + pick.error);
        co_return std::nullopt;
    }
    if (!pick.route)
        co_return std::nullopt;
    const routes::OutboundRoute& route = *pick.route;
    QString line = QStringLiteral("выход наружу: ifIndex=%1 («%2»), шлюз %3, метрика %4")
                       .arg(route.index)
                       .arg(route.alias, route.gateway, route.metric);
    // The query returns at most five routes, so this adds the count only at four or five.
    if (route.candidates >= 4)
        line += QStringLiteral(", всего кандидатов %1").arg(route.candidates);
    _commands.log(line);
    co_return OutboundPath{route.gateway, route.index};
}

// An empty result means success, but also that the object was destroyed during a wait. Failures
// before the host route return with no route added and no journal entry set here; later ones leave
// the installed routes recorded in the members. `configuration` is taken by value because the
// coroutine outlives the caller's expression.
QCoro::Task<std::optional<QString>> RouteTable::bringUp(QString configuration) {
    QPointer<RouteTable> self(this);
    // Looked up before any route is changed, because the gateway found here becomes the next hop
    // of the server's host route.
    const auto path = co_await outboundPath();
    if (!self)
        co_return std::nullopt;
    _commands.log(QStringLiteral("шлюз наружу = ") + (path ? path->gateway : QStringLiteral("null")));
    if (!path)
        co_return mt(QStringLiteral("vpn.noGateway"));
    const QString gateway = path->gateway;

    const std::optional<QString> serverIp = co_await _config.serverIp(configuration);
    if (!self)
        co_return std::nullopt;
    _commands.log(QStringLiteral("IP сервера = ") + orNull(serverIp));
    // Stored even when empty, so a failed lookup does not leave the address of an earlier bring-up
    // in `node()`.
    _node = serverIp;
    if (!serverIp)
        co_return mt(QStringLiteral("vpn.noServerIp"));

    const std::optional<int> tunIndex = _adapters.own();
    _commands.log(QStringLiteral("индекс интерфейса ") + routes::kTunPrefix + QStringLiteral(" = ") +
                  (tunIndex ? QString::number(*tunIndex) : QStringLiteral("null")));
    if (!tunIndex)
        co_return mt(QStringLiteral("vpn.tunStale"));
    const int index = *tunIndex;

    const QStringList addressArgs = routes::adapterAddressArgs(index);
    // Comes before the half-space routes, because they name this address as their next hop.
    const int address = co_await _commands.run(kNetsh, addressArgs);
    if (!self)
        co_return std::nullopt;
    _commands.log(QStringLiteral("адрес на ifIndex=%1 -> exit %2").arg(index).arg(address));
    // Stops here before anything is journaled; the exit code goes into the message.
    if (address != 0)
        co_return mt(QStringLiteral("vpn.noRights"), {{QStringLiteral("code"), QString::number(address)}});

    // Each change is in the journal before it is made: a run that ends anywhere can be undone.
    _journal.entries.serverRoute = RecoveryJournal::HostRoute{*serverIp, gateway};
    _journal.save();
    // Goes in before the half-space routes: once those are active, packets to the server without a
    // more specific route would be sent into the tunnel they are meant to carry.
    const QStringList hostArgs = routes::hostRouteAddArgs(*serverIp, gateway);
    const int host = co_await _commands.run(kRoute, hostArgs);
    if (!self)
        co_return std::nullopt;
    _commands.log(QStringLiteral("bypass route exit=%1").arg(host));
    // Recorded whatever the exit code was, so the teardown attempts the delete even after a
    // reported failure.
    _routedServerIp = *serverIp;
    _routedGateway = gateway;

    _journal.entries.splitRoutes = routes::kHalfSpaces;
    _journal.entries.splitIfIndex = index;
    _journal.save();
    // Exit codes in the order of `kHalfSpaces`. A failure does not end the loop, so the second
    // route is still tried and both codes can be reported.
    QList<int> half;
    for (const QString& network : routes::kHalfSpaces) {
        const QStringList args = routes::halfRouteAddArgs(network, index);
        const int code = co_await _commands.run(kRoute, args);
        if (!self)
            co_return std::nullopt;
        half << code;
    }
    // Relies on `kHalfSpaces` holding exactly two networks; `at` asserts on a missing one.
    const int a = half.at(0);
    const int b = half.at(1);
    _commands.log(QStringLiteral("split routes exit: 0/1=%1  128/1=%2").arg(a).arg(b));
    _splitRoutes = routes::kHalfSpaces;

    const QStringList dnsArgs = routes::adapterDnsArgs(index);
    co_await _commands.run(kNetsh, dnsArgs);
    if (!self)
        co_return std::nullopt;

    // One flag stands for both prefixes, so it is saved before the first of them is added.
    _journal.entries.v6Blocked = true;
    _journal.save();
    QList<int> block;
    for (const QString& prefix : routes::kV6BlockPrefixes) {
        const QStringList args = routes::v6BlockAddArgs(prefix);
        const int code = co_await _commands.run(kNetsh, args);
        if (!self)
            co_return std::nullopt;
        block << code;
    }
    _v6Blocked = true;
    _commands.log(
        QStringLiteral("ipv6 block routes: ::/1=%1  8000::/1=%2").arg(block.at(0)).arg(block.at(1)));

    // Only the half-space routes decide the result; the IPv6 codes are just logged. With a = 0 and
    // b = 1 the caller gets the partial-routes message with both numbers, and the first route
    // stays in place until `removeTunnelRoutes`.
    if (a == 0 && b == 0)
        co_return std::nullopt;
    co_return mt(QStringLiteral("vpn.routesPartial"),
                 {{QStringLiteral("a"), QString::number(a)}, {QStringLiteral("b"), QString::number(b)}});
}

QCoro::Task<> RouteTable::removeTunnelRoutes() {
    QPointer<RouteTable> self(this);
    // Taken before the first wait, so that a teardown running beside this one does not repeat them.
    const QStringList split = std::exchange(_splitRoutes, {});
    // Iterates over the local copy, since the member is already empty and may be filled again
    // during a wait.
    for (const QString& network : split) {
        const QStringList args = routes::halfRouteDeleteArgs(network);
        co_await _commands.run(kRoute, args);
        if (!self)
            co_return;
    }
    // The entry is cleared only after the deletes have run, so a crash in between still leaves it
    // for the next start. When nothing was installed, the journal is not rewritten.
    if (!split.isEmpty()) {
        _journal.entries.splitRoutes.clear();
        _journal.save();
    }
    // Reset before the first wait for the same reason as the route list: a second call that
    // overlaps this one finds false and skips the block.
    if (std::exchange(_v6Blocked, false)) {
        for (const QString& prefix : routes::kV6BlockPrefixes) {
            const QStringList args = routes::v6BlockDeleteArgs(prefix);
            co_await _commands.run(kNetsh, args);
            if (!self)
                co_return;
        }
        _journal.entries.v6Blocked = false;
        _journal.save();
    }
}

QCoro::Task<> RouteTable::removeServerRoute() {
    if (!_routedServerIp || !_routedGateway)
        co_return;
    QPointer<RouteTable> self(this);
    // Both values are moved out before the command runs, so an overlapping call returns at the
    // check above. The local copies supply the arguments.
    const QString ip = *std::exchange(_routedServerIp, std::nullopt);
    const QString gateway = *std::exchange(_routedGateway, std::nullopt);
    const QStringList args = routes::hostRouteDeleteArgs(ip, gateway);
    co_await _commands.run(kRoute, args);
    if (!self)
        co_return;
    // Reached after the delete has ended, whatever its exit code.
    _journal.entries.serverRoute.reset();
    _journal.save();
}

// Reads neither the members nor the journal store, and clears neither. `left` is a copy, so
// changes to the live journal during a wait do not affect the loop. A failed delete is logged and
// the next one still runs.
QCoro::Task<> RouteTable::undo(RecoveryJournal left) {
    QPointer<RouteTable> self(this);
    for (const QString& network : left.splitRoutes) {
        const QStringList args = routes::halfRouteDeleteArgs(network);
        const int code = co_await _commands.run(kRoute, args);
        if (!self)
            co_return;
        // The interface index appears only in the log; the delete itself matches by network, mask
        // and gateway.
        _commands.log(QStringLiteral("восстановление: маршрут %1/1 через %2 (ifIndex=%3) -> exit %4")
                          .arg(network, routes::kTunGateway)
                          .arg(left.splitIfIndex)
                          .arg(code));
    }
    if (left.v6Blocked) {
        for (const QString& prefix : routes::kV6BlockPrefixes) {
            const QStringList args = routes::v6BlockDeleteArgs(prefix);
            const int code = co_await _commands.run(kNetsh, args);
            if (!self)
                co_return;
            _commands.log(QStringLiteral("восстановление: блок IPv6 %1 -> exit %2").arg(prefix).arg(code));
        }
    }
    if (left.serverRoute) {
        const QStringList args = routes::hostRouteDeleteArgs(left.serverRoute->ip, left.serverRoute->gateway);
        const int code = co_await _commands.run(kRoute, args);
        if (!self)
            co_return;
        _commands.log(QStringLiteral("восстановление: маршрут к серверу %1 через %2 -> exit %3")
                          .arg(left.serverRoute->ip, left.serverRoute->gateway)
                          .arg(code));
    }
}

} // namespace mirvalo
