// Windows routes, the engine's TUN adapter and the bypass set.
#include "engine/windows_vpn_controller.h"

#include "engine/host_resolver.h"
#include "engine/v6_block.h"
#include "i18n/mstrings.h"
#include "mcore/mcore_api.h"
#include "parental/parental_controller.h"
#include "platform/whole_number.h"
#include "routing/routing_controller.h"
#include "routing/routing_rules.h"

#include "platform/signal_wait.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace mirvalo {

namespace {

// Builds and removes the Windows side of the tunnel by running PowerShell, netsh and route, and
// keeps the recovery journal in step with each route change. The path out and the tunnel adapter
// are found first, then _bringUpRoutes lays the server, split and IPv6 routes, and
// _addBypassRoutes lays the direct set through the physical adapter. _tearDownRoutes and
// _delBypassRoutes undo both from what the members remember. Every command is a wait during which
// the controller may be destroyed, or a new session may begin, so state is checked again after it.
const QString kOutboundQuery = QStringLiteral(
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-NetRoute -DestinationPrefix 0.0.0.0/0 "
    "-ErrorAction SilentlyContinue | Where-Object NextHop -ne '0.0.0.0' | Sort-Object RouteMetric | "
    "Select-Object -First 5 ifIndex,NextHop,RouteMetric,InterfaceAlias | ConvertTo-Json -Compress");
// Joining with commas gives one line such as "12,31", which _tunAdapters splits again. The
// adapters are found by the prefix of their name, so adapters of earlier runs are listed together
// with the current one.
const QString kTunAdaptersQuery = QStringLiteral(
    "(Get-NetAdapter -ErrorAction SilentlyContinue | Where-Object Name -Like 'Mirvalo*').ifIndex -join ','");
// Removes first and counts afterwards in the same command, so the number printed is what survived
// the removal, not what was found.
const QString kOrphanRoutesQuery = QStringLiteral(
    "Get-NetRoute -ErrorAction SilentlyContinue | Where-Object NextHop -eq '172.19.0.1' | "
    "Remove-NetRoute -Confirm:$false -ErrorAction SilentlyContinue; (Get-NetRoute -ErrorAction "
    "SilentlyContinue | Where-Object NextHop -eq '172.19.0.1').Count");
const QString kHalfMask = QStringLiteral("128.0.0.0");
const QString kHostMask = QStringLiteral("255.255.255.255");

// "{1, 2}" for the adapter sets, "[1, 2]" for the list of stale ones.
QString indexList(const QList<int>& indexes, QChar open, QChar close) {
    QStringList parts;
    for (int i : indexes)
        parts << QString::number(i);
    return open + parts.join(QStringLiteral(", ")) + close;
}

// A scalar of PowerShell's JSON as the log prints it.
QString scalarText(const QJsonValue& value) {
    if (value.isDouble()) {
        // JSON numbers arrive as doubles. A whole one goes through qint64, because QString::number
        // of a double keeps six significant digits: 4294967295 would be printed as 4.29497e+09.
        const double d = value.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A key that is missing from the object ends here too, as do arrays and nested objects.
    return QStringLiteral("null");
}

QString orNull(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

} // namespace

// Returns the error text of the first script that could not be written, or nothing on success. The
// removal script needs only the prefixes and the interface index, while the adding one also names
// the gateway. Both must come from the same prefixes and index, or the removal would miss routes
// that were laid.
std::optional<QString> WindowsVpnController::writeBypassFiles(const QString& dir, const QStringList& prefixes,
                                                              int index, const QString& gateway,
                                                              const QString& mode) {
    const QDir folder(dir);
    if (auto failed = bypass::writeWithoutLinks(folder.filePath(kBypassAddFile),
                                                bypass::addScript(prefixes, index, gateway)))
        return failed;
    if (auto failed =
            bypass::writeWithoutLinks(folder.filePath(kBypassDelFile), bypass::delScript(prefixes, index)))
        return failed;
    // Only a hint for the next run's sweep: without it the old set is simply removed.
    bypass::writeWithoutLinks(
        folder.filePath(kBypassCtxFile),
        (gateway + QLatin1Char('|') + QString::number(index) + QLatin1Char('|') + mode).toUtf8());
    return std::nullopt;
}

QString WindowsVpnController::_bypassPath(const QString& name) const {
    // Never the temporary folder: any process of the user could plant or swap a script there, and
    // the engine runs these with administrator rights.
    const QString dir = _platform.system.protectedDir();
    // An empty result means that there is no protected folder. Callers must take it as "no file",
    // as present() does, and not join a name to it.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

// Finds the gateway and interface that lead out past the tunnel. The query sorts default routes by
// metric and the loop takes the first that fits, so the order of the array decides. Nothing is
// returned both when the query failed and when no route qualifies; only the log tells a failed
// query from the rest.
QCoro::Task<std::optional<WindowsVpnController::OutboundPath>> WindowsVpnController::_outboundPath() {
    // The pointer turns null if the controller is destroyed during the wait. No member, the log
    // included, may be touched after a co_await until it has been tested.
    QPointer<WindowsVpnController> self(this);
    const CommandResult result = co_await _powershell(kOutboundQuery, CommandOptions::Encoding::Utf8);
    if (!self)
        co_return std::nullopt;
    if (!result.started || result.timedOut) {
        _log(QStringLiteral("выход наружу не определён: ") + result.error);
        co_return std::nullopt;
    }
    const QByteArray out = result.out.trimmed().toUtf8();
    if (out.isEmpty())
        co_return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError) {
        _log(QStringLiteral("выход наружу не определён: ") + error.errorString());
        co_return std::nullopt;
    }
    // ConvertTo-Json prints a single route as a bare object and several as an array, so the single
    // one is wrapped to go through the same loop.
    const QJsonArray items = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    for (const QJsonValue& item : items) {
        const QJsonObject route = item.toObject();
        const QJsonValue index = route.value(QStringLiteral("ifIndex"));
        const QJsonValue hop = route.value(QStringLiteral("NextHop"));
        if (!index.isDouble() || !hop.isString())
            continue;
        const QString gateway = hop.toString().trimmed();
        const int ifIndex = index.toInt();
        // A default route through the tunnel's own gateway is a leftover, never the way out.
        if (gateway.isEmpty() || gateway == kTunGateway || ifIndex == _tunIndex)
            continue;
        QString line = QStringLiteral("выход наружу: ifIndex=%1 («%2»), шлюз %3, метрика %4")
                           .arg(ifIndex)
                           .arg(scalarText(route.value(QStringLiteral("InterfaceAlias"))), gateway,
                                scalarText(route.value(QStringLiteral("RouteMetric"))));
        if (items.size() >= 4)
            line += QStringLiteral(", всего кандидатов %1").arg(items.size());
        _log(line);
        co_return OutboundPath{gateway, ifIndex};
    }
    co_return std::nullopt;
}

// Returns the interface indexes of the engine's adapters without repeats. A failed query gives the
// same empty list as a machine without such adapters, so callers cannot conclude from it that none
// exist.
QCoro::Task<QList<int>> WindowsVpnController::_tunAdapters() {
    QPointer<WindowsVpnController> self(this);
    const CommandResult result = co_await _powershell(kTunAdaptersQuery, CommandOptions::Encoding::Utf8);
    if (!self)
        co_return {};
    if (!result.started || result.timedOut) {
        _log(QStringLiteral("tun: список адаптеров не получен: ") + result.error);
        co_return {};
    }
    QList<int> indexes;
    for (const QString& piece : result.out.trimmed().split(QLatin1Char(','))) {
        // The number is read as 64 bits and checked against the range of int before it is
        // narrowed. With "12,31,12" the list becomes 12, 31, and pieces that are no positive whole
        // number are dropped.
        const std::optional<qint64> index = wholeNumber(piece.trimmed());
        if (index && *index > 0 && *index <= std::numeric_limits<int>::max() &&
            !indexes.contains(int(*index)))
            indexes << int(*index);
    }
    co_return indexes;
}

// Tells the new adapter from older ones by comparing with the list taken before the start. With 12
// before and 12, 31 now, the answer is 31. The adapter may show up late, so the query is repeated
// up to 20 times with a pause between rounds. The list is taken by value because it must outlive
// the waits.
QCoro::Task<std::optional<int>> WindowsVpnController::_resolveTunIndex(QList<int> before) {
    QPointer<WindowsVpnController> self(this);
    for (int round = 0; round < 20; ++round) {
        const QList<int> now = co_await _tunAdapters();
        if (!self)
            co_return std::nullopt;
        QList<int> appeared;
        for (int index : now) {
            if (!before.contains(index))
                appeared << index;
        }
        // Two or more new indexes at once leave the choice open, so the round is repeated instead
        // of guessing.
        if (appeared.size() == 1)
            co_return appeared.first();
        // Nothing new and a single adapter present means that the existing one is taken: with 12
        // before and 12 now, the answer is 12. With 12, 15 both times no choice is made.
        if (appeared.isEmpty() && now.size() == 1)
            co_return now.first();
        if (now.size() > 1) {
            _log(QStringLiteral("tun: адаптеров tun2socks несколько: ") + indexList(now, '{', '}') +
                 QStringLiteral(" (было ") + indexList(before, '{', '}') + QLatin1Char(')'));
        }
        co_await pauseFor(this, _platform.timing.tunResolvePause);
        if (!self)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

// Removes the engine's adapters except the one with index keep. Since _tunAdapters yields only
// positive indexes, a negative keep matches none of them and all the adapters listed are tried.
QCoro::Task<> WindowsVpnController::_dropStaleTunAdapters(int keep) {
    QPointer<WindowsVpnController> self(this);
    QList<int> stale = co_await _tunAdapters();
    if (!self)
        co_return;
    stale.removeAll(keep);
    if (stale.isEmpty())
        co_return;
    _log(QStringLiteral("tun: адаптеры от прошлых запусков: ") + indexList(stale, '[', ']') +
         QStringLiteral(" — пробую убрать"));
    for (int index : stale) {
        const QString remove =
            QStringLiteral("Get-NetAdapter -InterfaceIndex %1 -ErrorAction SilentlyContinue | "
                           "Remove-NetAdapter -Confirm:$false -ErrorAction SilentlyContinue")
                .arg(index);
        const CommandResult result = co_await _powershell(remove, CommandOptions::Encoding::Utf8);
        if (!self)
            co_return;
        // A PowerShell that does not start or hangs would likely do the same for the next index,
        // so the sweep ends here. A nonzero exit code is only logged and the loop goes on.
        if (!result.started || result.timedOut) {
            _log(QStringLiteral("tun: уборка адаптеров EXC: ") + result.error);
            co_return;
        }
        _log(QStringLiteral("tun: удаление ifIndex=%1 -> exit %2").arg(index).arg(result.exitCode));
    }
}

QCoro::Task<> WindowsVpnController::_dropOrphanTunRoutes() {
    QPointer<WindowsVpnController> self(this);
    const CommandResult result = co_await _powershell(kOrphanRoutesQuery, CommandOptions::Encoding::Utf8);
    if (!self)
        co_return;
    if (!result.started || result.timedOut) {
        _log(QStringLiteral("чистка маршрутов EXC: ") + result.error);
        co_return;
    }
    // The query prints the number of routes still left. Nothing is logged for an empty answer or
    // zero; a remainder is reported but does not stop the caller.
    const QString left = result.out.trimmed();
    if (!left.isEmpty() && left != QLatin1String("0"))
        _log(QStringLiteral("чистка маршрутов на ") + kTunGateway + QStringLiteral(": осталось ") + left);
}

// Gives the network over to the tunnel and returns a message for the user on failure. An empty
// result means success, but also that the controller went away during a wait, so the caller has to
// test that itself. Steps already made are not rolled back here on failure; the members and the
// journal record them for the teardown.
QCoro::Task<std::optional<QString>> WindowsVpnController::_bringUpRoutes(QString configuration) {
    QPointer<WindowsVpnController> self(this);
    const auto path = co_await _outboundPath();
    if (!self)
        co_return std::nullopt;
    _log(QStringLiteral("шлюз наружу = ") + (path ? path->gateway : QStringLiteral("null")));
    if (!path)
        co_return mt(QStringLiteral("vpn.noGateway"));
    const QString gateway = path->gateway;

    const std::optional<QString> serverIp = co_await _config->_serverIp(configuration);
    if (!self)
        co_return std::nullopt;
    _log(QStringLiteral("IP сервера = ") + orNull(serverIp));
    // Stored before the check, so a failed lookup also clears the node of an earlier session.
    _node = serverIp;
    if (!serverIp)
        co_return mt(QStringLiteral("vpn.noServerIp"));

    _log(QStringLiteral("индекс интерфейса ") + kTunPrefix + QStringLiteral(" = ") +
         (_tunIndex ? QString::number(*_tunIndex) : QStringLiteral("null")));
    if (!_tunIndex)
        co_return mt(QStringLiteral("vpn.tunStale"));
    const QString index = QString::number(*_tunIndex);
    const QString netsh = QStringLiteral("netsh");
    const QString route = QStringLiteral("route");

    // The address must be set first, since the split routes below use it as their gateway. The
    // adapter is named by its index, which netsh accepts in place of a name.
    QStringList args{QStringLiteral("interface"),
                     QStringLiteral("ipv4"),
                     QStringLiteral("set"),
                     QStringLiteral("address"),
                     QStringLiteral("name=") + index,
                     QStringLiteral("static"),
                     kTunGateway,
                     QStringLiteral("255.255.255.0")};
    const int address = co_await _run(netsh, args);
    if (!self)
        co_return std::nullopt;
    _log(QStringLiteral("адрес на ifIndex=%1 -> exit %2").arg(index).arg(address));
    // Without its address the adapter can carry no route, so this failure ends the work before the
    // first route is touched or journalled.
    if (address != 0)
        co_return mt(QStringLiteral("vpn.noRights"), {{QStringLiteral("code"), QString::number(address)}});

    // Each change is in the journal before it is made: a run that ends anywhere can be undone.
    _journal.serverRoute = RecoveryJournal::HostRoute{*serverIp, gateway};
    _saveJournal();
    // The server gets its own /32 route through the physical gateway before the split routes
    // exist. Otherwise the tunnel's own packets to the server would match a split route and be
    // sent back into the tunnel.
    args =
        QStringList{QStringLiteral("add"),    *serverIp,          QStringLiteral("mask"), kHostMask, gateway,
                    QStringLiteral("metric"), QStringLiteral("1")};
    const int host = co_await _run(route, args);
    if (!self)
        co_return std::nullopt;
    _log(QStringLiteral("bypass route exit=%1").arg(host));
    // Remembered whatever the exit code was, so the teardown deletes the route also when the add
    // reported an error. The pair is kept because route delete is given both the address and the
    // gateway.
    _routedServerIp = *serverIp;
    _routedGateway = gateway;

    const auto half = [&](const QString& network) {
        return QStringList{QStringLiteral("add"),
                           network,
                           QStringLiteral("mask"),
                           kHalfMask,
                           kTunGateway,
                           QStringLiteral("metric"),
                           QStringLiteral("1"),
                           QStringLiteral("if"),
                           index};
    };
    // One journal entry covers both halves and is saved once before the first of them. Saving
    // after each add would leave a moment in which a route exists that the next start knows
    // nothing about.
    _journal.splitRoutes = QStringList{QStringLiteral("0.0.0.0"), kHalfMask};
    _journal.splitIfIndex = *_tunIndex;
    _saveJournal();
    args = half(QStringLiteral("0.0.0.0"));
    const int a = co_await _run(route, args);
    if (!self)
        co_return std::nullopt;
    args = half(kHalfMask);
    const int b = co_await _run(route, args);
    if (!self)
        co_return std::nullopt;
    _log(QStringLiteral("split routes exit: 0/1=%1  128/1=%2").arg(a).arg(b));
    // Set even if one half failed, so that the teardown tries to delete both.
    _splitRoutes = QStringList{QStringLiteral("0.0.0.0"), kHalfMask};

    // DNS is set on the tunnel's adapter alone; the servers of the other adapters are left as they
    // were. The exit code is not used, so a failure here does not fail the connection.
    args = QStringList{QStringLiteral("interface"), QStringLiteral("ipv4"),          QStringLiteral("set"),
                       QStringLiteral("dns"),       QStringLiteral("name=") + index, QStringLiteral("static"),
                       QStringLiteral("1.1.1.1")};
    co_await _run(netsh, args);
    if (!self)
        co_return std::nullopt;

    // Interface 1 is the loopback on Windows, so IPv6 traffic sent there does not leave the
    // machine. With store=active the routes live only until a reboot.
    const auto block = [](const QString& prefix) {
        return QStringList{QStringLiteral("interface"),
                           QStringLiteral("ipv6"),
                           QStringLiteral("add"),
                           QStringLiteral("route"),
                           prefix,
                           QStringLiteral("interface=1"),
                           QStringLiteral("metric=1"),
                           QStringLiteral("store=active")};
    };
    _journal.v6Blocked = true;
    _saveJournal();
    // As with IPv4, ::/1 and 8000::/1 together cover the whole address space and are preferred to
    // a default route ::/0.
    args = block(QStringLiteral("::/1"));
    const int c = co_await _run(netsh, args);
    if (!self)
        co_return std::nullopt;
    args = block(QStringLiteral("8000::/1"));
    const int d = co_await _run(netsh, args);
    if (!self)
        co_return std::nullopt;
    _v6Blocked = true;
    _log(QStringLiteral("ipv6 block routes: ::/1=%1  8000::/1=%2").arg(c).arg(d));

    // Only the two split routes decide the result. The codes of the server route and the IPv6
    // block are in the log alone.
    if (a == 0 && b == 0)
        co_return std::nullopt;
    co_return mt(QStringLiteral("vpn.routesPartial"),
                 {{QStringLiteral("a"), QString::number(a)}, {QStringLiteral("b"), QString::number(b)}});
}

// Removes what the members say was laid, the split routes first and the server route last. While a
// split route stands, the server route keeps the tunnel's own packets out of the tunnel. Exit
// codes are not tested, so a route that is already gone does not stop the rest.
QCoro::Task<> WindowsVpnController::_tearDownRoutes(bool keepBypass) {
    QPointer<WindowsVpnController> self(this);
    const QString route = QStringLiteral("route");
    const QString netsh = QStringLiteral("netsh");
    // Taken before the first wait, so that a teardown running beside this one does not repeat them.
    const QStringList split = std::exchange(_splitRoutes, {});
    for (const QString& network : split) {
        QStringList args{QStringLiteral("delete"), network, QStringLiteral("mask"), kHalfMask, kTunGateway};
        co_await _run(route, args);
        if (!self)
            co_return;
    }
    // The journal entry is cleared only after both deletes have run. If the process ends between
    // them, the next start still finds the routes named.
    if (!split.isEmpty()) {
        _journal.splitRoutes.clear();
        _saveJournal();
    }
    if (std::exchange(_v6Blocked, false)) {
        for (const QString& prefix : kV6BlockPrefixes) {
            QStringList args = v6BlockDeleteArgs(prefix);
            co_await _run(netsh, args);
            if (!self)
                co_return;
        }
        _journal.v6Blocked = false;
        _saveJournal();
    }
    if (keepBypass) {
        _log(QStringLiteral("bypass: сохраняю набор (смена страны)"));
    } else {
        // The bypass removal is started but not awaited, so the server route below need not wait
        // for a script that may hold many prefixes. Whoever has to know its end waits on the step
        // kept in _bypassDel.
        auto step = std::make_shared<PendingStep>();
        _bypassDel = step;
        PendingStep::track(_delBypassRoutes(), step);
    }
    // Both values are taken out before the wait, so a second teardown finds them empty and skips
    // this delete.
    if (_routedServerIp && _routedGateway) {
        const QString ip = *std::exchange(_routedServerIp, std::nullopt);
        const QString gateway = *std::exchange(_routedGateway, std::nullopt);
        QStringList args{QStringLiteral("delete"), ip, QStringLiteral("mask"), kHostMask, gateway};
        co_await _run(route, args);
        if (!self)
            co_return;
        _journal.serverRoute.reset();
        _saveJournal();
    }
}

// Lays the routes that go past the tunnel: the user's direct sites as /32 and, in smart mode, the
// prefixes of a bundled list. It can outlast the session that started it, so the session number
// passed in is compared with the current one before the files are written and again after the
// script has run.
QCoro::Task<> WindowsVpnController::_addBypassRoutes(int session) {
    QPointer<WindowsVpnController> self(this);
    if (!_routedGateway)
        co_return;
    const QString gateway = *_routedGateway;
    // Everything that goes into a script is checked against the form the script allows.
    if (!bypass::isIpv4Address(gateway)) {
        _log(QStringLiteral("bypass: шлюз \"") + gateway + QStringLiteral("\" — не адрес IPv4, пропуск"));
        co_return;
    }
    // The interface index is looked up afresh, because the routes must be tied to the physical
    // adapter, while the gateway is the one already used for the server route.
    const auto path = co_await _outboundPath();
    if (!self)
        co_return;
    if (!path) {
        _log(QStringLiteral("bypass: не найден физический ifIndex — пропуск"));
        co_return;
    }
    const int index = path->index;
    const bool parental = _deps.parental.enabled();

    QStringList prefixes;
    // With parental control on, neither this list nor the one below is read. The set stays empty
    // and the method ends before it writes anything.
    if (!parental) {
        for (const QString& host : normalizeHosts(_deps.routing.sitesDirect())) {
            const ResolveResult resolved =
                co_await _deps.resolver.resolveIPv4(host, _platform.timing.dnsResolveTimeout);
            if (!self)
                co_return;
            for (const QString& address : resolved.addresses) {
                if (bypass::isIpv4Address(address))
                    prefixes << address + QStringLiteral("/32");
            }
        }
    }
    if (_deps.routing.mode() == RouteMode::smart && !_russiaAccess && !parental) {
        QFile cidrs(
            QDir(mcoreAssetDir(_platform.system.executableDir())).filePath(QStringLiteral("ru_cidrs.txt")));
        if (!cidrs.exists()) {
            _log(QStringLiteral("bypass: ru_cidrs.txt не найден в ассетах"));
        } else if (!cidrs.open(QIODevice::ReadOnly)) {
            _log(QStringLiteral("bypass: чтение ru_cidrs.txt EXC: ") + cidrs.errorString());
        } else {
            int skipped = 0;
            // Trimming also takes off the carriage return of files with Windows line ends. Lines
            // that are no IPv4 prefix are counted and left out, so one bad line does not lose the
            // whole list.
            for (const QString& line : QString::fromUtf8(cidrs.readAll()).split(QLatin1Char('\n'))) {
                const QString prefix = line.trimmed();
                if (prefix.isEmpty())
                    continue;
                if (bypass::isIpv4Prefix(prefix))
                    prefixes << prefix;
                else
                    ++skipped;
            }
            if (skipped > 0)
                _log(QStringLiteral("bypass: ru_cidrs.txt — пропущено строк не в виде префикса IPv4: %1")
                         .arg(skipped));
        }
    }
    // Two sites on one address would make the same route twice, which netsh refuses.
    prefixes.removeDuplicates();
    if (prefixes.isEmpty())
        co_return;
    if (session != _session) {
        _log(QStringLiteral("bypass: сессия устарела до применения — пропуск"));
        co_return;
    }

    const QString dir = _platform.system.protectedDir();
    if (dir.isEmpty()) {
        _log(QStringLiteral("bypass: защищённой папки нет — набор не раскладываю"));
        co_return;
    }
    const QString addPath = _bypassPath(kBypassAddFile);
    const QString delPath = _bypassPath(kBypassDelFile);
    // In the journal before the files exist, so that no set is ever laid without it.
    _journal.bypassDelFile = delPath;
    _saveJournal();
    // On failure no script has been run, so the journal entry made just above is withdrawn again.
    if (auto failed = writeBypassFiles(dir, prefixes, index, gateway, routeModeName(_deps.routing.mode()))) {
        _log(QStringLiteral("bypass add EXC: ") + *failed);
        _journal.bypassDelFile.reset();
        _saveJournal();
        co_return;
    }
    // Set before the script runs. If it times out half way, the teardown still knows which removal
    // script takes out the part that was laid.
    _bypassDelFile = delPath;

    QElapsedTimer timer;
    timer.start();
    // The text is generated again from the same values and handed over as the expected content, so
    // the file is checked against what this call meant to run.
    const std::optional<CommandResult> result =
        co_await _runScript(addPath, bypass::ScriptKind::add, bypass::addScript(prefixes, index, gateway));
    if (!self || !result)
        co_return;
    if (!result->started || result->timedOut) {
        _log(QStringLiteral("bypass add EXC: ") + result->error);
        co_return;
    }
    _log(QStringLiteral("bypass: %1 маршрутов через ifIndex=%2 gw=%3 (netsh exit=%4, %5 мс)")
             .arg(prefixes.size())
             .arg(index)
             .arg(gateway)
             .arg(result->exitCode)
             .arg(timer.elapsed()));
    // netsh reports an error when a route already exists, as happens when the sweep kept a set of
    // the last session. In that case the bypass still counts as active; without such a set a
    // nonzero code means that it does not.
    _bypassActive = result->exitCode == 0 ? true : _leftoverBypassValid;
    if (session == _session)
        co_return;

    _log(QStringLiteral("bypass: сессия устарела после добавления — снимаю сразу"));
    // The session ended while the script was running, so its routes belong to nobody. They are
    // removed here with the script just written, and then the file, the member and the journal
    // entry go.
    co_await _runDelFile(delPath);
    if (!self)
        co_return;
    bypass::removeWithoutLinks(delPath);
    _bypassActive = false;
    _bypassDelFile.reset();
    _journal.bypassDelFile.reset();
    _saveJournal();
}

// Returns true if the script must not be run. By then the reason is logged and the file is
// removed, so a caller has only to stop.
bool WindowsVpnController::_scriptRefused(const QString& path, bypass::ScriptKind kind,
                                          const std::optional<QByteArray>& expected) {
    const std::optional<QString> refused = bypass::refuseScript(path, kind, expected);
    if (!refused)
        return false;
    _log(QStringLiteral("bypass: ") + QFileInfo(path).fileName() + QStringLiteral(" не запускаю (") +
         *refused + QStringLiteral(") — удаляю"));
    bypass::removeWithoutLinks(path);
    return true;
}

// An empty result means that the script was refused and netsh was not started; a failed start or a
// timeout comes back inside the CommandResult. The arguments are taken by value because the
// coroutine may outlive the caller's copies.
QCoro::Task<std::optional<CommandResult>>
WindowsVpnController::_runScript(QString path, bypass::ScriptKind kind, std::optional<QByteArray> expected) {
    if (_scriptRefused(path, kind, expected))
        co_return std::nullopt;
    QStringList args{QStringLiteral("-f"), path};
    co_return co_await _platform.commands.run(QStringLiteral("netsh"), args,
                                              _commandOptions(CommandOptions::Encoding::SystemCodePage));
}

namespace {

// Whether something is at `path`, a link that points nowhere included.
bool present(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}

} // namespace

// Runs the removal script if there is one and logs the outcome. The file stays in place after a
// run, and deleting it is left to the caller. No expected content is passed, since the script may
// come from an earlier run whose prefixes are not known here.
QCoro::Task<> WindowsVpnController::_runDelFile(QString path) {
    if (!present(path))
        co_return;
    QPointer<WindowsVpnController> self(this);
    QElapsedTimer timer;
    timer.start();
    const std::optional<CommandResult> result =
        co_await _runScript(path, bypass::ScriptKind::del, std::nullopt);
    if (!self || !result)
        co_return;
    if (!result->started || result->timedOut) {
        _log(QStringLiteral("bypass del EXC: ") + result->error);
        co_return;
    }
    _log(QStringLiteral("bypass: снято (netsh exit=%1, %2 мс)").arg(result->exitCode).arg(timer.elapsed()));
}

QCoro::Task<> WindowsVpnController::_delBypassRoutes() {
    QPointer<WindowsVpnController> self(this);
    const std::shared_ptr<PendingStep> adding = _bypassAdd;
    if (adding) {
        // An add still in progress would lay routes after the removal had passed over them, so it
        // is awaited first. The wait has a limit, so a hanging script cannot block the teardown
        // for good.
        co_await adding->wait(_platform.timing.engineWaitLimit);
        if (!self)
            co_return;
    }
    // Without a set laid by this run the usual path is used, so a set kept from the last session
    // is removed too.
    const QString path = _bypassDelFile.value_or(_bypassPath(kBypassDelFile));
    co_await _runDelFile(path);
    if (!self)
        co_return;
    if (!path.isEmpty()) {
        bypass::removeWithoutLinks(path);
        bypass::removeWithoutLinks(_bypassPath(kBypassCtxFile));
    }
    _bypassActive = false;
    _bypassDelFile.reset();
    _journal.bypassDelFile.reset();
    _saveJournal();
    // Another add may have been stored during the waits. Only the one that was awaited here is
    // dropped.
    if (_bypassAdd == adding)
        _bypassAdd.reset();
}

QCoro::Task<> WindowsVpnController::_sweepOrphanBypass() {
    QPointer<WindowsVpnController> self(this);
    _leftoverBypassValid = false;
    const QString delPath = _bypassPath(kBypassDelFile);
    if (!present(delPath))
        co_return;
    // A removal script that the engine did not write is no set of ours, whatever its context says.
    if (_scriptRefused(delPath, bypass::ScriptKind::del, std::nullopt)) {
        bypass::removeWithoutLinks(_bypassPath(kBypassCtxFile));
        co_return;
    }
    std::optional<QString> stored;
    const QString ctxPath = _bypassPath(kBypassCtxFile);
    QFile ctx(ctxPath);
    // Only the file itself is read, never what a link points to.
    if (!QFileInfo(ctxPath).isSymLink() && ctx.open(QIODevice::ReadOnly))
        stored = QString::fromUtf8(ctx.read(256)).trimmed();
    ctx.close();
    const std::optional<QString> current = co_await _bypassCtxKey();
    if (!self)
        co_return;
    // Both sides must be known. A missing context file, or no way out at the moment, counts as a
    // change and leads to the removal.
    if (stored && current && !stored->isEmpty() && *stored == *current) {
        _log(QStringLiteral("bypass: набор от прошлой сессии лёг в ту же сеть (") + *stored +
             QStringLiteral(") — уборка не нужна, пропускаю"));
        // _addBypassRoutes reads this flag when netsh reports an error for routes that are already
        // there.
        _leftoverBypassValid = true;
        co_return;
    }
    _log(QStringLiteral("bypass: контекст сменился (было \"") + orNull(stored) +
         QStringLiteral("\", стало \"") + orNull(current) + QStringLiteral("\") — снимаю старый набор"));
    co_await _runDelFile(delPath);
}

// Must build the text in exactly the form that writeBypassFiles stores, with the same order and
// separators. A change in only one of the two would make each comparison fail and each leftover
// set be removed.
QCoro::Task<std::optional<QString>> WindowsVpnController::_bypassCtxKey() {
    QPointer<WindowsVpnController> self(this);
    const auto path = co_await _outboundPath();
    if (!self || !path)
        co_return std::nullopt;
    co_return path->gateway + QLatin1Char('|') + QString::number(path->index) + QLatin1Char('|') +
        routeModeName(_deps.routing.mode());
}

} // namespace mirvalo
