// The self-test: the exit check on demand, the DNS servers in force and the engine's routes, read
// without touching the session.
#include "engine/windows_vpn_controller.h"

#include "engine/engine_commands.h"
#include "engine/exit_probes.h"
#include "engine/route_rules.h"
#include "engine/route_table.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace mirvalo {

namespace {

using Verdict = SelfTestLine::Verdict;

using routes::kHalfMask;
using routes::kHostMask;
using routes::kV6BlockPrefixes;

// Answers a self-test on demand by looking at the machine and not at what the engine believes.
// checkConnection turns away calls made at a bad moment, asks for the public addresses, then has
// _checkDns and _checkRoutes read the system, one after the other. Each gives a line with a
// verdict, and the lines are put together into one report. The route check parses the output of
// route print into two sets and looks up in them the routes that the engine remembers laying.
bool isIPv4(const QString& text) {
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

// What `route print` lists: IPv4 rows as "destination mask gateway" and IPv6 rows as
// "prefix@interface". Rows are told by their shape, not by the headers, which Windows translates.
struct PrintedRoutes {
    QSet<QString> v4;
    QSet<QString> v6;
};

PrintedRoutes parseRoutePrint(const QString& text) {
    PrintedRoutes table;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QStringList t = raw.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (t.size() == 5 && isIPv4(t[0]) && isIPv4(t[1])) {
            table.v4.insert(t[0] + QLatin1Char(' ') + t[1] + QLatin1Char(' ') + t[2]);
            continue;
        }
        // " If Metric Network Destination Gateway"; a long destination pushes the gateway onto the
        // next line.
        bool ifOk = false;
        bool metricOk = false;
        // The comma operator runs toInt first and then yields the flag it has set, so the test is
        // whether the text is a number and not whether it is nonzero. A row "1 1 ::/1 On-link" is
        // stored as "::/1@1". Three columns are enough, because the gateway may stand on the next
        // line.
        if (t.size() >= 3 && (t[0].toInt(&ifOk), ifOk) && (t[1].toInt(&metricOk), metricOk) &&
            t[2].contains(QLatin1Char(':')) && t[2].contains(QLatin1Char('/')))
            table.v6.insert(t[2] + QLatin1Char('@') + t[0]);
    }
    return table;
}

} // namespace

// Runs one check and returns its report. The lines are filled only with the outcome done; every
// earlier return leaves them empty. If the controller is destroyed during a wait, the report comes
// back with its outcome not set.
QCoro::Task<SelfTestReport> WindowsVpnController::checkConnection() {
    SelfTestReport report;
    report.at = _platform.clock.now();
    if (status() == VpnStatus::connecting || status() == VpnStatus::disconnecting) {
        report.outcome = SelfTestReport::Outcome::busy;
        co_return report;
    }
    if (status() != VpnStatus::connected) {
        report.outcome = SelfTestReport::Outcome::notConnected;
        co_return report;
    }
    // A check beside a running verification would probe the exit while it is still being proven.
    if (exitState() == ExitState::verifying || _autoReconnecting || _selfTesting) {
        report.outcome = SelfTestReport::Outcome::busy;
        co_return report;
    }
    QPointer<WindowsVpnController> self(this);
    // Keeps a second check from starting while this one waits. Past this point the method returns
    // early only if the controller is gone, so the flag is cleared on every path where it still
    // matters.
    _selfTesting = true;
    // The session number and the addresses seen before the tunnel are copied now, because a
    // reconnect during the waits could replace them and the comparison would mix two sessions.
    const int session = _session;
    const std::optional<QString> baseV4 = _baseV4;
    const std::optional<QString> baseV6 = _baseV6;

    const std::optional<QString> v4 = co_await _probes->publicIp(false);
    if (!self)
        co_return report;
    std::optional<QString> v6;
    // Without an IPv6 address from before the tunnel there is nothing that could be recognised as
    // leaking, so the probe is skipped and the verdict for IPv6 is ok.
    if (baseV6) {
        v6 = co_await _probes->publicIp(true);
        if (!self)
            co_return report;
    }
    const SelfTestLine dns = co_await _checkDns();
    if (!self)
        co_return report;
    const SelfTestLine routes = co_await _checkRoutes();
    if (!self)
        co_return report;
    _selfTesting = false;
    // The tunnel went or was replaced meanwhile: what was seen belongs to no session in force.
    if (session != _session || status() != VpnStatus::connected) {
        report.outcome = SelfTestReport::Outcome::notConnected;
        co_return report;
    }

    // The watchdog's rules: an unchanged IPv4 is no tunnel, the own IPv6 visible is a leak.
    SelfTestLine exitV4{.kind = SelfTestLine::Kind::exitV4,
                        .value = v4.value_or(QString()),
                        .before = baseV4.value_or(QString()),
                        .verdict = !v4                        ? Verdict::unknown
                                   : baseV4 && *baseV4 == *v4 ? Verdict::noTunnel
                                                              : Verdict::ok};
    // An IPv6 address that could not be fetched counts as ok, unlike IPv4, where a missing answer
    // is unknown: with IPv6 blocked, getting no answer is the expected result. Only the same
    // address as before the tunnel is a leak.
    SelfTestLine exitV6{.kind = SelfTestLine::Kind::exitV6,
                        .value = v6.value_or(QString()),
                        .before = baseV6.value_or(QString()),
                        .verdict = v6 && baseV6 && *v6 == *baseV6 ? Verdict::leak : Verdict::ok};
    report.outcome = SelfTestReport::Outcome::done;
    report.lines = {exitV4, exitV6, dns, routes};
    // Takes apart what _checkDns joined, so the separator must be the same in both. Splitting an
    // empty string would give a list with one empty server, hence the test.
    report.dnsServers = dns.value.isEmpty() ? QStringList() : dns.value.split(QStringLiteral(", "));
    // An unknown verdict, as after a failed route print, also counts as not intact.
    report.routesIntact = routes.verdict == Verdict::ok;
    _log(QStringLiteral("самопроверка: v4=%1 v6=%2 (было v4=%3 v6=%4), dns=%5, маршруты %6")
             .arg(v4.value_or(QStringLiteral("null")), v6.value_or(QStringLiteral("null")),
                  baseV4.value_or(QStringLiteral("null")), baseV6.value_or(QStringLiteral("null")),
                  dns.value.isEmpty() ? QStringLiteral("нет") : dns.value,
                  report.routesIntact ? QStringLiteral("на месте")
                                      : QStringLiteral("не свои: ") + routes.value));
    co_return report;
}

// Sorts the DNS servers of all adapters into those of the tunnel's adapter and the rest. If the
// command fails or its output is no JSON, the line is returned with only its kind filled in.
QCoro::Task<SelfTestLine> WindowsVpnController::_checkDns() {
    SelfTestLine line{.kind = SelfTestLine::Kind::dns};
    QPointer<WindowsVpnController> self(this);
    const CommandResult result = co_await _commands->powershell(
        QStringLiteral("[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-DnsClientServerAddress "
                       "-AddressFamily IPv4 -ErrorAction SilentlyContinue | Select-Object "
                       "InterfaceIndex,InterfaceAlias,ServerAddresses | ConvertTo-Json -Compress"),
        CommandOptions::Encoding::Utf8);
    if (!self || !result.started || result.timedOut || result.exitCode != 0)
        co_return line;
    const QJsonDocument doc = QJsonDocument::fromJson(result.out.trimmed().toUtf8());
    if (doc.isNull())
        co_return line;
    // One adapter is printed as a bare object and several as an array; both are brought to the
    // same form.
    const QJsonArray items = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    QStringList tunnel;
    QStringList others;
    bool tunnelListed = false;
    for (const QJsonValue& item : items) {
        const QJsonObject o = item.toObject();
        QStringList servers;
        for (const QJsonValue& s : o.value(QStringLiteral("ServerAddresses")).toArray())
            servers << s.toString();
        // An adapter that is listed without servers differs from one that is not listed at all:
        // the first gives a leak, the second only unknown.
        if (tunIndex() && o.value(QStringLiteral("InterfaceIndex")).toInt() == *tunIndex()) {
            tunnelListed = true;
            tunnel = servers;
        } else {
            for (const QString& s : servers) {
                if (!others.contains(s))
                    others << s;
            }
        }
    }
    line.value = tunnel.join(QStringLiteral(", "));
    // Here the field holds the servers of the other adapters at this moment, not an earlier state.
    // _checkRoutes uses it in its own way too, for the routes that should be there.
    line.before = others.join(QStringLiteral(", "));
    // Without a server on the tunnel's adapter, names are asked of the other adapters' servers,
    // beside the tunnel.
    line.verdict = !tunnelListed ? Verdict::unknown : tunnel.isEmpty() ? Verdict::leak : Verdict::ok;
    co_return line;
}

// Compares the routes that the engine remembers laying with those Windows prints now. A route
// counts as present only if destination, mask and gateway all match, so one that was replaced
// through another gateway is reported as gone.
QCoro::Task<SelfTestLine> WindowsVpnController::_checkRoutes() {
    SelfTestLine line{.kind = SelfTestLine::Kind::routes};
    QPointer<WindowsVpnController> self(this);
    // Named locals: GCC cannot build a braced list inside an awaited expression.
    const QStringList arguments{QStringLiteral("print")};
    CommandOptions options;
    options.timeout = _platform.timing.systemCommandTimeout;
    options.encoding = CommandOptions::Encoding::SystemCodePage;
    const CommandResult result = co_await _platform.commands.run(QStringLiteral("route"), arguments, options);
    if (!self || !result.started || result.timedOut || result.exitCode != 0)
        co_return line;
    const PrintedRoutes table = parseRoutePrint(result.out);
    // Output in which no IPv4 row was recognised says nothing about the routes. Going on would
    // report all of them as gone.
    if (table.v4.isEmpty())
        co_return line;
    QStringList laid;
    QStringList gone;
    bool tunnelGone = false;
    bool blockGone = false;
    for (const QString& network : _routes->splitRoutes()) {
        laid << network + QStringLiteral("/1");
        if (!table.v4.contains(network + QLatin1Char(' ') + kHalfMask + QLatin1Char(' ') + kTunGateway)) {
            gone << network + QStringLiteral("/1");
            tunnelGone = true;
        }
    }
    const std::optional<QString>& server = _routes->routedServerIp();
    const std::optional<QString>& gateway = _routes->routedGateway();
    if (server && gateway) {
        laid << *server + QStringLiteral("/32");
        if (!table.v4.contains(*server + QLatin1Char(' ') + kHostMask + QLatin1Char(' ') + *gateway)) {
            gone << *server + QStringLiteral("/32");
            tunnelGone = true;
        }
    }
    if (_routes->v6Blocked()) {
        for (const QString& prefix : kV6BlockPrefixes) {
            laid << prefix;
            // The block routes are laid on interface 1, so the same prefix on another interface
            // does not count as the block.
            if (!table.v6.contains(prefix + QStringLiteral("@1"))) {
                gone << prefix;
                blockGone = true;
            }
        }
    }
    line.value = gone.join(QStringLiteral(", "));
    line.before = laid.join(QStringLiteral(", "));
    // The order sets the priority. With nothing laid there is nothing to judge; a lost split or
    // server route outweighs a lost IPv6 block, so if both are gone the verdict is noTunnel and
    // the names of all lost routes are still in the value.
    line.verdict = laid.isEmpty() ? Verdict::unknown
                   : tunnelGone   ? Verdict::noTunnel
                   : blockGone    ? Verdict::leak
                                  : Verdict::ok;
    co_return line;
}

} // namespace mirvalo
