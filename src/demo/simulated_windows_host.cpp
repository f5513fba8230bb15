/*
 * Plays a Windows machine for command lines, out of lists of adapters, routes and scheduled tasks
 * held in memory. run records a call, applies the staged delay, missing programs and faults,
 * brings the adapters in line with the core through syncCore, and lets dispatch read or change the
 * lists; the state is then saved if a file was named. visibleV4 and visibleV6 work out from the
 * same lists which address the outside would see, and the saved file carries both to another
 * process. `_clientEpoch` and `_seenGeneration` tie commands and adapters to one run of the
 * client, so clientEnded has to be called between two clients.
 */
#include "demo/simulated_windows_host.h"

#include "platform/oem_text.h"

#include <QCoroTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace mirvalo {

namespace {

// The next hop that marks a route as the tunnel's. trafficIntoTunnel looks for it, and the command
// text matched in powershell spells out the same address, so the two must change together.
const QString kTunGateway = QStringLiteral("172.19.0.1");

// The result of a program that ran, whatever its exit code. One that could not run is reported
// through `error` instead, as run and dispatch do.
CommandResult exited(int code, const QString& out = {}, const QString& err = {}) {
    CommandResult r;
    r.started = true;
    r.exitCode = code;
    r.out = out;
    r.err = err;
    return r;
}

// "255.255.255.0" → 24; none for a mask that is not contiguous.
std::optional<int> prefixLength(const QString& mask) {
    QHostAddress address;
    if (!address.setAddress(mask) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        return std::nullopt;
    }
    const quint32 bits = address.toIPv4Address();
    int length = 0;
    while (length < 32 && (bits & (0x80000000u >> length)) != 0) {
        ++length;
    }
    if (length < 32 && (bits << length) != 0) {
        return std::nullopt;
    }
    return length;
}

// "name=12" style arguments of netsh.
QHash<QString, QString> keyValues(const QStringList& args) {
    QHash<QString, QString> out;
    for (const QString& a : args) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // Words without "=" or with nothing before it are skipped. Keys are lowered and values
        // kept as written, split at the first "=" only; the last of several equal keys wins.
        if (eq > 0) {
            out.insert(a.left(eq).toLower(), a.mid(eq + 1));
        }
    }
    return out;
}

// Meant for arrays and objects; any other value would print as {}.
QString compact(const QJsonValue& value) {
    if (value.isArray()) {
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// "C:\Windows\System32\netsh.exe", "NETSH" and "netsh" alike: the engine may start a program by its
// full path.
QString programName(const QString& program) {
    // With neither slash both searches give -1, so mid(0) takes the whole name.
    const qsizetype slash =
        std::max(program.lastIndexOf(QLatin1Char('/')), program.lastIndexOf(QLatin1Char('\\')));
    QString name = program.mid(slash + 1).toLower();
    if (name.endsWith(QLatin1String(".exe"))) {
        name.chop(4);
    }
    return name;
}

// Console tools write the OEM code page (866 here) into the pipe; the reader decodes as it asked.
CommandResult consoleText(CommandResult result, CommandOptions::Encoding encoding) {
    const auto decoded = [encoding](const QString& text) {
        // The text is squeezed into the console's bytes first and then read in the caller's
        // encoding. Russian text comes back intact only through Oem; a caller that asks for
        // another encoding gets the garbling it would see on a real console.
        const QByteArray bytes = toCp866(text);
        switch (encoding) {
        case CommandOptions::Encoding::Oem:
            return fromCp866(bytes);
        case CommandOptions::Encoding::Utf8:
            return QString::fromUtf8(bytes);
        case CommandOptions::Encoding::SystemCodePage:
            break;
        }
        // The ANSI page reads other letters from the same bytes.
        return QString::fromLatin1(bytes);
    };
    result.out = decoded(result.out);
    result.err = decoded(result.err);
    return result;
}

// ConvertTo-Json prints one object bare and several as a list.
QString powershellJson(const QJsonArray& items) {
    // No objects print nothing at all, not "[]", so callers must expect empty output.
    if (items.isEmpty()) {
        return {};
    }
    return items.size() == 1 ? compact(items.first()) : compact(items);
}

} // namespace

// A machine before any tunnel: one physical adapter and the default route through it.
SimulatedWindowsHost::SimulatedWindowsHost() {
    adapters.append(Adapter{kPhysicalIndex, QStringLiteral("Ethernet"), QStringLiteral("192.0.2.10"),
                            kPhysicalGateway, 0, 0, false});
    routes.append(Route{QStringLiteral("0.0.0.0/0"), kPhysicalGateway, kPhysicalIndex, 25, false});
}

// A run() call still waiting in its delay holds its own share of this flag and checks it before it
// touches the host again.
SimulatedWindowsHost::~SimulatedWindowsHost() {
    *_alive = false;
}

// The parameters are taken by value because the coroutine may be suspended long after the caller's
// own strings are gone. The order of the steps matters: refusals, missing programs and faults all
// return before dispatch, so a command that fails there changes nothing on the machine.
QCoro::Task<CommandResult> SimulatedWindowsHost::run(QString program, QStringList arguments,
                                                     CommandOptions options) {
    const Call call{program, arguments};
    // Noted before the wait and compared after it, so a command begun by a client that has ended
    // meanwhile does not act for the next one.
    const int epoch = _clientEpoch;
    // A call refused here is not recorded; one whose client ends during the delay already stands
    // in `calls`.
    if (refuseCommands) {
        CommandResult gone;
        gone.error = QStringLiteral("the client has ended");
        co_return gone;
    }
    calls.append(call);
    if (answerDelayMs) {
        if (const int ms = answerDelayMs(); ms > 0) {
            // `this` may be destroyed during the sleep, so until the flag is checked only local
            // variables are used.
            const std::shared_ptr<bool> alive = _alive;
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
            if (!*alive) {
                CommandResult gone;
                gone.error = QStringLiteral("the machine is gone");
                co_return gone;
            }
        }
    }
    // The list may hold the program as the caller wrote it or its bare lower-case name, such as
    // "netsh".
    if (missingPrograms.contains(program) || missingPrograms.contains(programName(program))) {
        CommandResult r;
        r.error = QStringLiteral("The system cannot find the file specified.");
        co_return r;
    }
    // A scripted failure ends the call here: no state is saved and `afterCommand` is not called.
    if (auto fault = scriptedFault(call.line())) {
        co_return *fault;
    }
    if (refuseCommands || epoch != _clientEpoch) {
        CommandResult gone;
        gone.error = QStringLiteral("the client has ended");
        co_return gone;
    }
    // Has to come before dispatch, or the command would miss an adapter that the core has just
    // brought up or still find one that is gone.
    syncCore();
    const CommandResult result = dispatch(call, options.encoding);
    // Saved before the hook runs, so a hook that reads the state file finds this command's effect
    // in it.
    saveState();
    if (afterCommand)
        afterCommand(call);
    co_return result;
}

// Only records the call: nothing is dispatched, and neither faults nor delays apply. The result
// says whether the program exists.
bool SimulatedWindowsHost::startDetached(const QString& program, const QStringList& arguments) {
    calls.append(Call{program, arguments});
    return !missingPrograms.contains(program) && !missingPrograms.contains(programName(program));
}

// The first fault with uses left whose prefix starts the line wins, so the order of adding counts.
// With `times` 2 the first two matching calls fail, and the third gets the next matching fault or
// the real answer; a negative count never runs out.
std::optional<CommandResult> SimulatedWindowsHost::scriptedFault(const QString& line) {
    for (Fault& f : faults) {
        if (f.times != 0 && line.startsWith(f.prefix)) {
            if (f.times > 0) {
                --f.times;
            }
            return f.result;
        }
    }
    return std::nullopt;
}

// Picks the tool by its bare name. The answers of `route print`, `schtasks` and `whoami` pass
// through the console's code page, while those of netsh, powershell and the other `route` verbs
// are returned as they are.
CommandResult SimulatedWindowsHost::dispatch(const Call& call, CommandOptions::Encoding encoding) {
    const QString program = programName(call.program);
    if (program == QLatin1String("route")) {
        if (call.arguments.value(0).toLower() == QLatin1String("print")) {
            return consoleText(exited(0, routePrint()), encoding);
        }
        return route(call.arguments);
    }
    if (program == QLatin1String("netsh")) {
        return netsh(call.arguments);
    }
    if (program == QLatin1String("powershell")) {
        // The whole command must be the single argument after -Command; further arguments are
        // ignored.
        const qsizetype at = call.arguments.indexOf(QStringLiteral("-Command"));
        return at >= 0 ? powershell(call.arguments.value(at + 1))
                       : exited(1, {}, QStringLiteral("no command"));
    }
    if (program == QLatin1String("schtasks")) {
        return consoleText(scheduler.run(call.arguments), encoding);
    }
    if (program == QLatin1String("whoami")) {
        return consoleText(exited(0, account + QStringLiteral("\r\n")), encoding);
    }
    CommandResult r;
    r.error = QStringLiteral("'%1' is not recognized as a command").arg(call.program);
    return r;
}

CommandResult SimulatedWindowsHost::route(const QStringList& args) {
    const QString verb = args.value(0).toLower();
    const QString dest = args.value(1);
    const std::optional<int> length = prefixLength(args.value(3));
    if (args.value(2).toLower() != QLatin1String("mask") || !length) {
        return exited(1, QStringLiteral("The route operation failed: bad argument"));
    }
    const QString prefix = dest + QLatin1Char('/') + QString::number(*length);
    if (verb == QLatin1String("add")) {
        const QString gateway = args.value(4);
        const qsizetype metricAt = args.indexOf(QStringLiteral("metric"));
        const qsizetype ifAt = args.indexOf(QStringLiteral("if"));
        // Without "if" the interface follows from the gateway, as interfaceFor describes.
        const int ifIndex = ifAt >= 0 ? args.value(ifAt + 1).toInt() : interfaceFor(gateway);
        if (!findAdapter(ifIndex)) {
            return exited(1, QStringLiteral("The route addition failed: The parameter is incorrect."));
        }
        for (const Route& r : routes) {
            // The metric takes no part: adding the same route again with another metric fails as
            // well.
            if (r.prefix == prefix && r.nextHop == gateway && r.ifIndex == ifIndex) {
                return exited(1, QStringLiteral("The route addition failed: The object already exists."));
            }
        }
        routes.append(
            Route{prefix, gateway, ifIndex, metricAt >= 0 ? args.value(metricAt + 1).toInt() : 1, false});
        return exited(0, QStringLiteral(" OK!"));
    }
    if (verb == QLatin1String("delete")) {
        // Without a gateway the delete takes every IPv4 route to the prefix, on whatever
        // interface.
        const QString gateway = args.value(4);
        const auto before = routes.size();
        routes.removeIf([&](const Route& r) {
            return !r.v6 && r.prefix == prefix && (gateway.isEmpty() || r.nextHop == gateway);
        });
        // A shorter list is the sign that something was deleted; otherwise the call fails, so a
        // second delete of the same route gives exit code 1.
        return routes.size() < before
                   ? exited(0, QStringLiteral(" OK!"))
                   : exited(1, QStringLiteral("The route deletion failed: Element not found."));
    }
    return exited(1, QStringLiteral("The route operation failed: unknown command"));
}

CommandResult SimulatedWindowsHost::netsh(const QStringList& args) {
    if (args.value(0) == QLatin1String("-f")) {
        return netshScript(args.value(1));
    }
    return netshLine(args);
}

// The first four words, in any case, choose the command; the rest is read by position or as
// key=value. Wording not listed here ends in "command was not found", so a new form used by the
// client needs a branch of its own.
CommandResult SimulatedWindowsHost::netshLine(const QStringList& args) {
    const QString command = args.mid(0, 4).join(QLatin1Char(' ')).toLower();
    const QHash<QString, QString> kv = keyValues(args);
    if (command == QLatin1String("interface ipv4 set address") ||
        command == QLatin1String("interface ipv4 set dns")) {
        // "name=" is read as an interface index. A textual name is not looked up but turns into 0.
        Adapter* a = findAdapter(kv.value(QStringLiteral("name")).toInt());
        if (!a) {
            return exited(
                1, QStringLiteral("The filename, directory name, or volume label syntax is incorrect."));
        }
        // "… name=12 static 172.19.0.1 255.255.255.0": the address follows "static".
        const qsizetype at = args.indexOf(QStringLiteral("static"));
        // The mask after the address is not kept. Without "static" the value is empty, which
        // clears the setting.
        const QString value = at >= 0 ? args.value(at + 1) : QString();
        if (command.endsWith(QLatin1String("dns"))) {
            // The command still reports success, so the leak shows only when the DNS servers are
            // read back.
            a->dns = tunnelDnsLeaks && a->fromCore ? QString() : value;
        } else {
            a->address = value;
        }
        return exited(0);
    }
    if (command == QLatin1String("interface ipv6 add route") ||
        command == QLatin1String("interface ipv6 delete route")) {
        // Words 0 to 3 are the command, so word 4 is the prefix: "interface ipv6 add route ::/1
        // interface=1".
        const QString prefix = args.value(4);
        // Unlike the IPv4 branch, this one does not ask for a known adapter. The loopback
        // interface is not in `adapters`, and routes to it are what ipv6Blocked looks for.
        const int ifIndex = kv.value(QStringLiteral("interface")).toInt();
        const bool exists = std::any_of(routes.cbegin(), routes.cend(), [&](const Route& r) {
            return r.v6 && r.prefix == prefix && r.ifIndex == ifIndex;
        });
        if (command.contains(QLatin1String("add"))) {
            if (exists) {
                return exited(1, QStringLiteral("The object already exists."));
            }
            // "::" stands for no next hop; routePrint shows it as On-link.
            routes.append(Route{prefix, QStringLiteral("::"), ifIndex,
                                kv.value(QStringLiteral("metric")).toInt(), true});
            return exited(0, QStringLiteral("Ok."));
        }
        routes.removeIf([&](const Route& r) { return r.v6 && r.prefix == prefix && r.ifIndex == ifIndex; });
        return exists ? exited(0, QStringLiteral("Ok.")) : exited(1, QStringLiteral("Element not found."));
    }
    if (command == QLatin1String("interface ipv4 add route") ||
        command == QLatin1String("interface ipv4 delete route")) {
        const QString prefix = kv.value(QStringLiteral("prefix"));
        const int ifIndex = kv.value(QStringLiteral("interface")).toInt();
        if (command.contains(QLatin1String("add"))) {
            if (!findAdapter(ifIndex)) {
                return exited(1, QStringLiteral("The parameter is incorrect."));
            }
            const bool exists = std::any_of(routes.cbegin(), routes.cend(), [&](const Route& r) {
                // The next hop is left out of the comparison, so a second route to the same prefix
                // on the same interface is refused even through another gateway; `route add`
                // compares the gateway too.
                return !r.v6 && r.prefix == prefix && r.ifIndex == ifIndex;
            });
            if (exists) {
                return exited(1, QStringLiteral("The object already exists."));
            }
            routes.append(Route{prefix, kv.value(QStringLiteral("nexthop")), ifIndex,
                                kv.value(QStringLiteral("metric")).toInt(), false});
            return exited(0, QStringLiteral("Ok."));
        }
        const auto before = routes.size();
        routes.removeIf([&](const Route& r) { return !r.v6 && r.prefix == prefix && r.ifIndex == ifIndex; });
        return routes.size() < before ? exited(0, QStringLiteral("Ok."))
                                      : exited(1, QStringLiteral("Element not found."));
    }
    return exited(
        1, QStringLiteral("The following command was not found: %1.").arg(args.join(QLatin1Char(' '))));
}

// Runs the file line by line, skipping blank ones. A failed line does not stop the later ones, and
// what earlier lines changed stays; the exit code is 1 if at least one failed. The messages of the
// single lines are dropped.
CommandResult SimulatedWindowsHost::netshScript(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return exited(1, QStringLiteral("The system cannot find the file specified."));
    }
    const QString text = QString::fromUtf8(file.readAll());
    int exit = 0;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const CommandResult r = scriptedFault(QStringLiteral("netsh ") + line)
                                    .value_or(netshLine(line.split(QLatin1Char(' '), Qt::SkipEmptyParts)));
        if (r.exitCode != 0) {
            exit = 1;
        }
    }
    return exited(exit);
}

// Knows a fixed set of commands by their text and does not interpret PowerShell. The first
// matching branch answers; other text ends in the error at the bottom, so rewording a command in
// the client means changing its pattern here.
CommandResult SimulatedWindowsHost::powershell(const QString& command) {
    // Left open at its end, so options after Remove-NetAdapter do not matter; the two patterns
    // below must match up to the last character.
    static const QRegularExpression kRemoveAdapter(QStringLiteral(
        R"(^Get-NetAdapter -InterfaceIndex (\d+) -ErrorAction SilentlyContinue \| Remove-NetAdapter)"));
    static const QRegularExpression kAdapterName(
        QStringLiteral(R"(\(Get-NetAdapter -InterfaceIndex (\d+) -ErrorAction SilentlyContinue\)\.Name\z)"));
    static const QRegularExpression kAdapterStats(QStringLiteral(
        R"(^Get-NetAdapter -InterfaceIndex (\d+) -ErrorAction SilentlyContinue \| Get-NetAdapterStatistics \| Select-Object ReceivedBytes,SentBytes \| ConvertTo-Json -Compress\z)"));

    if (command.contains(QLatin1String("Get-NetRoute -DestinationPrefix 0.0.0.0/0"))) {
        QList<Route> defaults;
        for (const Route& r : routes) {
            // On-link defaults have no gateway to offer and are left out.
            if (!r.v6 && r.prefix == QLatin1String("0.0.0.0/0") && r.nextHop != QLatin1String("0.0.0.0")) {
                defaults.append(r);
            }
        }
        // The lowest metric comes first, and the stable sort keeps equal metrics in the order of
        // the list. The reply holds at most five, so a caller that takes the first gets the
        // preferred route.
        std::stable_sort(defaults.begin(), defaults.end(),
                         [](const Route& a, const Route& b) { return a.metric < b.metric; });
        QJsonArray items;
        for (const Route& r : defaults.mid(0, 5)) {
            // The adapter of a route may be gone; its alias is then empty, but the route is still
            // listed.
            const Adapter* a = findAdapter(r.ifIndex);
            items.append(QJsonObject{{QStringLiteral("ifIndex"), r.ifIndex},
                                     {QStringLiteral("NextHop"), r.nextHop},
                                     {QStringLiteral("RouteMetric"), r.metric},
                                     {QStringLiteral("InterfaceAlias"), a ? a->name : QString()}});
        }
        return exited(0, powershellJson(items));
    }
    // Answers with indexes such as "12,13", or with an empty text when there are none.
    if (command.contains(QLatin1String("Where-Object Name -Like 'Mirvalo*').ifIndex -join ','"))) {
        QStringList indexes;
        for (int i : tunnelAdapterIndexes()) {
            indexes << QString::number(i);
        }
        return exited(0, indexes.join(QLatin1Char(',')));
    }
    if (const auto m = kRemoveAdapter.match(command); m.hasMatch()) {
        // An index that matches nothing still ends with exit code 0, in line with SilentlyContinue
        // in the command.
        removeAdapter(m.captured(1).toInt());
        return exited(0);
    }
    if (command.contains(QLatin1String("Where-Object NextHop -eq '172.19.0.1' | Remove-NetRoute"))) {
        // Goes by the next hop alone, so routes left over from an earlier tunnel adapter are
        // removed as well.
        routes.removeIf([](const Route& r) { return r.nextHop == kTunGateway; });
        return exited(0, QStringLiteral("0"));
    }
    if (const auto m = kAdapterName.match(command); m.hasMatch()) {
        const Adapter* a = findAdapter(m.captured(1).toInt());
        // An unknown index prints nothing and still exits with 0, so callers have to go by the
        // text and not by the code.
        return exited(0, a ? a->name : QString());
    }
    if (const auto m = kAdapterStats.match(command); m.hasMatch()) {
        const Adapter* a = findAdapter(m.captured(1).toInt());
        // No adapter means no output, which a caller can tell apart from an adapter whose counters
        // are 0.
        if (!a) {
            return exited(0);
        }
        return exited(0, compact(QJsonObject{{QStringLiteral("ReceivedBytes"), a->receivedBytes},
                                             {QStringLiteral("SentBytes"), a->sentBytes}}));
    }
    if (command.contains(QLatin1String("Get-DnsClientServerAddress -AddressFamily IPv4"))) {
        QJsonArray items;
        for (const Adapter& a : adapters) {
            items.append(QJsonObject{
                {QStringLiteral("InterfaceIndex"), a.ifIndex},
                {QStringLiteral("InterfaceAlias"), a.name},
                {QStringLiteral("ServerAddresses"), a.dns.isEmpty() ? QJsonArray{} : QJsonArray{a.dns}}});
        }
        // Loopback is not kept in `adapters`, so it is added by hand with an empty server list.
        // With at least one adapter present the answer is therefore always a JSON list and not a
        // bare object.
        items.append(
            QJsonObject{{QStringLiteral("InterfaceIndex"), kLoopbackIndex},
                        {QStringLiteral("InterfaceAlias"), QStringLiteral("Loopback Pseudo-Interface 1")},
                        {QStringLiteral("ServerAddresses"), QJsonArray{}}});
        return exited(0, powershellJson(items));
    }
    if (command.contains(QLatin1String("Get-StartApps"))) {
        QJsonArray items;
        for (const auto& [name, id] : startApps) {
            items.append(QJsonObject{{QStringLiteral("Name"), name}, {QStringLiteral("AppID"), id}});
        }
        return exited(0, powershellJson(items));
    }
    return exited(1, {}, QStringLiteral("The term is not recognized as the name of a cmdlet."));
}

// As `route print` lays it out: the interface list, then each table's active routes in columns (the
// IPv4 one names the interface by its address and prints "On-link" for routes without a next hop).
QString SimulatedWindowsHost::routePrint() const {
    const QString rule = QString(75, QLatin1Char('=')) + QStringLiteral("\r\n");
    QString out = rule + QStringLiteral("Interface List\r\n");
    for (const Adapter& a : adapters) {
        out += QStringLiteral("%1...........................%2\r\n").arg(a.ifIndex, 3).arg(a.name);
    }
    out += QStringLiteral("  1...........................Software Loopback Interface 1\r\n") + rule +
           QStringLiteral("\r\nIPv4 Route Table\r\n") + rule + QStringLiteral("Active Routes:\r\n") +
           QStringLiteral("Network Destination        Netmask          Gateway       Interface  Metric\r\n");
    const auto maskOf = [](int length) {
        // 24 gives 0xFFFFFF00, which is 255.255.255.0. Length 0 is set apart because shifting by
        // 32 is undefined.
        const quint32 bits = length == 0 ? 0 : ~quint32(0) << (32 - length);
        return QHostAddress(bits).toString();
    };
    // The widths right-align the columns under the heading above; the negative width in the IPv6
    // rows aligns to the left instead.
    const auto row4 = [&out](const QString& dest, const QString& mask, const QString& gateway,
                             const QString& iface, int metric) {
        out += QStringLiteral("%1%2%3%4%5\r\n")
                   .arg(dest, 17)
                   .arg(mask, 17)
                   .arg(gateway, 17)
                   .arg(iface, 16)
                   .arg(metric, 7);
    };
    for (const Route& r : routes) {
        if (r.v6) {
            continue;
        }
        const Adapter* a = adapter(r.ifIndex);
        const qsizetype slash = r.prefix.indexOf(QLatin1Char('/'));
        const bool onLink = r.nextHop.isEmpty() || r.nextHop == QLatin1String("0.0.0.0");
        row4(r.prefix.left(slash), maskOf(r.prefix.mid(slash + 1).toInt()),
             onLink ? QStringLiteral("On-link") : r.nextHop,
             a && !a->address.isEmpty() ? a->address : QStringLiteral("127.0.0.1"), r.metric + 5);
    }
    // The loopback rows exist only in this printout. They are not in `routes`, so hasRoute does
    // not find them and no command can delete them.
    row4(QStringLiteral("127.0.0.0"), QStringLiteral("255.0.0.0"), QStringLiteral("On-link"),
         QStringLiteral("127.0.0.1"), 331);
    row4(QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.255"), QStringLiteral("On-link"),
         QStringLiteral("127.0.0.1"), 331);
    out += rule + QStringLiteral("Persistent Routes:\r\n  None\r\n\r\nIPv6 Route Table\r\n") + rule +
           QStringLiteral("Active Routes:\r\n If Metric Network Destination      Gateway\r\n");
    out += QStringLiteral("%1%2 %3 %4\r\n")
               .arg(kLoopbackIndex, 3)
               .arg(331, 6)
               .arg(QStringLiteral("::1/128"), -24)
               .arg(QStringLiteral("On-link"));
    for (const Route& r : routes) {
        if (!r.v6) {
            continue;
        }
        out += QStringLiteral("%1%2 %3 %4\r\n")
                   .arg(r.ifIndex, 3)
                   .arg(r.metric + 5, 6)
                   .arg(r.prefix, -24)
                   .arg(r.nextHop == QLatin1String("::") || r.nextHop.isEmpty() ? QStringLiteral("On-link")
                                                                                : r.nextHop);
    }
    out += rule + QStringLiteral("Persistent Routes:\r\n  None\r\n");
    return out;
}

// Compares what the core reports with the adapters marked `fromCore`. When there is no state or
// the tunnel is down, those adapters go, along with their IPv4 routes; when the core counts a new
// generation, a new adapter appears without address or DNS, which netsh sets later. Adapters
// without the mark are left alone.
void SimulatedWindowsHost::syncCore() {
    const std::optional<McoreAdapterState> state = coreState ? coreState() : std::nullopt;
    if (!state || !state->tunUp) {
        // The indexes are collected first because removeAdapter changes the list that is being
        // walked.
        QList<int> gone;
        for (const Adapter& a : adapters) {
            if (a.fromCore) {
                gone << a.ifIndex;
            }
        }
        for (int i : gone) {
            removeAdapter(i);
        }
        return;
    }
    // The adapter of this generation has been handled already. Without this test every command
    // would add another one, and an adapter removed by command would come straight back.
    if (state->generation == _seenGeneration) {
        return;
    }
    // Noted even when the adapter is staged never to appear, so clearing that flag later takes
    // effect only with the core's next generation.
    _seenGeneration = state->generation;
    if (adapterNeverAppears) {
        return;
    }
    const int copies = adapterAppearsTwice ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        // With `adapterAppearsTwice` the second copy gets " 2" after its name and an index of its
        // own.
        const QString name = i == 0 ? state->tunName : state->tunName + QStringLiteral(" 2");
        adapters.append(Adapter{newIndex(), name, {}, {}, 0, 0, true});
    }
}

// Names the file that saveState writes from now on and takes over what it already holds. No value
// means success, which includes a file that does not exist yet; otherwise the text says why
// nothing was taken over.
std::optional<QString> SimulatedWindowsHost::keepStateIn(const QString& path) {
    _stateFile = path;
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QJsonParseError error{};
    const QJsonObject state = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        return error.errorString();
    // Read into local lists first, so a file without adapters is turned down with the host's own
    // lists still whole.
    QList<Adapter> readAdapters;
    for (const QJsonValue& value : state.value(QStringLiteral("adapters")).toArray()) {
        const QJsonObject a = value.toObject();
        // A new client's core has brought nothing up yet: what the last one had is left over.
        readAdapters.append(
            Adapter{a.value(QStringLiteral("ifIndex")).toInt(), a.value(QStringLiteral("name")).toString(),
                    a.value(QStringLiteral("address")).toString(), a.value(QStringLiteral("dns")).toString(),
                    a.value(QStringLiteral("receivedBytes")).toInteger(),
                    a.value(QStringLiteral("sentBytes")).toInteger(), false});
    }
    QList<Route> readRoutes;
    for (const QJsonValue& value : state.value(QStringLiteral("routes")).toArray()) {
        const QJsonObject r = value.toObject();
        readRoutes.append(
            Route{r.value(QStringLiteral("prefix")).toString(), r.value(QStringLiteral("nextHop")).toString(),
                  r.value(QStringLiteral("ifIndex")).toInt(), r.value(QStringLiteral("metric")).toInt(),
                  r.value(QStringLiteral("v6")).toBool()});
    }
    if (readAdapters.isEmpty())
        return QStringLiteral("no adapters");
    adapters = readAdapters;
    routes = readRoutes;
    scheduler.tasks.clear();
    const QJsonObject tasks = state.value(QStringLiteral("tasks")).toObject();
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        const QJsonObject t = it.value().toObject();
        // The count of runs is not in the file and starts again at 0.
        scheduler.tasks.insert(
            it.key(), SimulatedTaskScheduler::Task{t.value(QStringLiteral("xml")).toString(),
                                                   t.value(QStringLiteral("userId")).toString(),
                                                   t.value(QStringLiteral("command")).toString(),
                                                   t.value(QStringLiteral("arguments")).toString(), 0});
    }
    // Only ever moves forward: with 12 here and 15 in the file the next adapter gets 15, so the
    // counter does not hand out an index that the earlier client's adapters already had.
    _nextIndex = std::max(_nextIndex, state.value(QStringLiteral("nextIndex")).toInt());
    return std::nullopt;
}

// Does nothing until keepStateIn has named a file. run and clientEnded call it; a change made to
// the lists directly reaches the file only with the next of those calls.
void SimulatedWindowsHost::saveState() {
    if (_stateFile.isEmpty())
        return;
    QJsonArray adapterList;
    for (const Adapter& a : adapters) {
        adapterList.append(QJsonObject{{QStringLiteral("ifIndex"), a.ifIndex},
                                       {QStringLiteral("name"), a.name},
                                       {QStringLiteral("address"), a.address},
                                       {QStringLiteral("dns"), a.dns},
                                       {QStringLiteral("receivedBytes"), a.receivedBytes},
                                       {QStringLiteral("sentBytes"), a.sentBytes}});
    }
    QJsonArray routeList;
    for (const Route& r : routes) {
        routeList.append(QJsonObject{{QStringLiteral("prefix"), r.prefix},
                                     {QStringLiteral("nextHop"), r.nextHop},
                                     {QStringLiteral("ifIndex"), r.ifIndex},
                                     {QStringLiteral("metric"), r.metric},
                                     {QStringLiteral("v6"), r.v6}});
    }
    QJsonObject tasks;
    for (auto it = scheduler.tasks.cbegin(); it != scheduler.tasks.cend(); ++it) {
        tasks.insert(it.key(), QJsonObject{{QStringLiteral("xml"), it->xml},
                                           {QStringLiteral("userId"), it->userId},
                                           {QStringLiteral("command"), it->command},
                                           {QStringLiteral("arguments"), it->arguments}});
    }
    // The visible addresses are stored ready worked out, because they depend on the core's state,
    // which a process that only reads the file does not have.
    const std::optional<QString> v6 = visibleV6();
    const QJsonObject state{{QStringLiteral("adapters"), adapterList},
                            {QStringLiteral("routes"), routeList},
                            {QStringLiteral("tasks"), tasks},
                            {QStringLiteral("nextIndex"), _nextIndex},
                            {QStringLiteral("visibleV4"), visibleV4()},
                            {QStringLiteral("visibleV6"), v6 ? QJsonValue(*v6) : QJsonValue()}};
    QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Indented);
    // An unchanged state is not written again, unless the file has been deleted in the meantime.
    if (text == _savedState && QFile::exists(_stateFile))
        return;
    // Whole or not at all: the client may be killed while it writes.
    QSaveFile file(_stateFile);
    // The saved copy is updated only after a commit, so a failed write is tried again at the next
    // call even if nothing has changed by then.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
        _savedState = std::move(text);
    }
}

// Reads the addresses that saveState stored, without needing a host object. A file that cannot be
// opened, does not parse or has no "visibleV4" gives none; a null "visibleV6" gives a result
// without an IPv6 address.
std::optional<SimulatedWindowsHost::Visible> SimulatedWindowsHost::visibleIn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue v4 = state.value(QStringLiteral("visibleV4"));
    if (!v4.isString())
        return std::nullopt;
    const QJsonValue v6 = state.value(QStringLiteral("visibleV6"));
    return Visible{v4.toString(), v6.isString() ? std::optional<QString>(v6.toString()) : std::nullopt};
}

void SimulatedWindowsHost::clientEnded() {
    // Commands of the old client that are still waiting see the new number when they wake, and
    // they end without acting.
    ++_clientEpoch;
    // The adapters stay on the machine as leftovers. Without the mark, syncCore no longer removes
    // them and trafficIntoTunnel no longer counts their routes.
    for (Adapter& a : adapters)
        a.fromCore = false;
    // The next client loads its core afresh, and that core counts its adapters from the start again.
    _seenGeneration = 0;
    saveState();
}

// An adapter that syncCore does not touch, as if an earlier client had left it behind. The index
// returned is what addRoute needs to hang routes on it.
int SimulatedWindowsHost::addStaleAdapter(const QString& name) {
    const int index = newIndex();
    adapters.append(Adapter{index, name, {}, {}, 0, 0, false});
    return index;
}

void SimulatedWindowsHost::addRoute(const QString& prefix, const QString& nextHop, int ifIndex, int metric) {
    // A colon in the prefix makes it an IPv6 route. Nothing is checked here, neither for
    // duplicates nor for the interface.
    routes.append(Route{prefix, nextHop, ifIndex, metric, prefix.contains(QLatin1Char(':'))});
}

// `prefix` is compared with the start of the whole command line, program included. scriptedFault
// explains how `times` counts.
void SimulatedWindowsHost::fail(const QString& prefix, int exitCode, const QString& err, int times) {
    faults.append(Fault{prefix, exited(exitCode, {}, err), times});
}

QStringList SimulatedWindowsHost::lines() const {
    QStringList out;
    for (const Call& c : calls) {
        out << c.line();
    }
    return out;
}

const SimulatedWindowsHost::Adapter* SimulatedWindowsHost::adapter(int ifIndex) const {
    for (const Adapter& a : adapters) {
        if (a.ifIndex == ifIndex) {
            return &a;
        }
    }
    return nullptr;
}

// The pointer leads into the list and is good only until an adapter is added or removed.
SimulatedWindowsHost::Adapter* SimulatedWindowsHost::findAdapter(int ifIndex) {
    for (Adapter& a : adapters) {
        if (a.ifIndex == ifIndex) {
            return &a;
        }
    }
    return nullptr;
}

// Goes by the name and not by `fromCore`, so stale adapters with that name are included.
QList<int> SimulatedWindowsHost::tunnelAdapterIndexes() const {
    QList<int> out;
    for (const Adapter& a : adapters) {
        if (a.name.startsWith(QLatin1String("Mirvalo"))) {
            out << a.ifIndex;
        }
    }
    return out;
}

bool SimulatedWindowsHost::hasRoute(const QString& prefix) const {
    return std::any_of(routes.cbegin(), routes.cend(), [&](const Route& r) { return r.prefix == prefix; });
}

bool SimulatedWindowsHost::trafficIntoTunnel() const {
    const std::optional<McoreAdapterState> state = coreState ? coreState() : std::nullopt;
    if (!state || !state->running || !state->tunUp) {
        return false;
    }
    for (const Adapter& a : adapters) {
        if (!a.fromCore) {
            continue;
        }
        const auto halfRoute = [&](const char* prefix) {
            return std::any_of(routes.cbegin(), routes.cend(), [&](const Route& r) {
                return r.prefix == QLatin1String(prefix) && r.nextHop == kTunGateway &&
                       r.ifIndex == a.ifIndex;
            });
        };
        if (halfRoute("0.0.0.0/1") && halfRoute("128.0.0.0/1")) {
            return true;
        }
    }
    return false;
}

// The same two-halves rule for IPv6: ::/1 and 8000::/1 must both end at the loopback interface.
// With only one of them, the home address remains visible.
bool SimulatedWindowsHost::ipv6Blocked() const {
    const auto blocked = [&](const char* prefix) {
        return std::any_of(routes.cbegin(), routes.cend(), [&](const Route& r) {
            return r.v6 && r.prefix == QLatin1String(prefix) && r.ifIndex == kLoopbackIndex;
        });
    };
    return blocked("::/1") && blocked("8000::/1");
}

QString SimulatedWindowsHost::visibleV4() const {
    return trafficIntoTunnel() ? exitV4 : homeV4;
}

// The tunnel's exit never shows here: IPv6 is either seen with the home address or not at all.
std::optional<QString> SimulatedWindowsHost::visibleV6() const {
    if (homeV6.isEmpty() || ipv6Blocked()) {
        return std::nullopt;
    }
    return homeV6;
}

// Adds to the first core adapter only; a staged second copy keeps its counters at 0, and without a
// core adapter the numbers are dropped.
void SimulatedWindowsHost::countTunnelTraffic(qint64 received, qint64 sent) {
    for (Adapter& a : adapters) {
        if (a.fromCore) {
            a.receivedBytes += received;
            a.sentBytes += sent;
            return;
        }
    }
}

void SimulatedWindowsHost::removeAdapter(int ifIndex) {
    adapters.removeIf([&](const Adapter& a) { return a.ifIndex == ifIndex; });
    // Windows drops the routes of an interface that goes away.
    routes.removeIf([&](const Route& r) { return !r.v6 && r.ifIndex == ifIndex; });
}

// With `reuseIndexes` the lowest free index is taken, so a new adapter can get the number of one
// just removed, and anything that remembered the old number now points at the new adapter.
// Otherwise the counter only rises.
int SimulatedWindowsHost::newIndex() {
    if (reuseIndexes) {
        int index = kFirstAdapterIndex;
        while (findAdapter(index) != nullptr)
            ++index;
        return index;
    }
    return _nextIndex++;
}

int SimulatedWindowsHost::interfaceFor(const QString& gateway) const {
    for (const Route& r : routes) {
        if (!r.v6 && r.nextHop == gateway) {
            return r.ifIndex;
        }
    }
    for (const Adapter& a : adapters) {
        if (a.address == gateway) {
            return a.ifIndex;
        }
    }
    return kPhysicalIndex;
}

} // namespace mirvalo
