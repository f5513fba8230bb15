#include "test_windows_world.h"

#include "i18n/mstrings.h"
#include "mcore/mcore_api.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

namespace mirvalo::test {

QCoro::Task<ResolveResult> TableResolver::resolveIPv4(QString host, Ms) {
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    // The table is read after the delay, so an answer changed during the wait counts. A name
    // stored with an empty list gives no addresses and no error text, unlike an unknown name.
    if (answers.contains(host))
        co_return ResolveResult{answers.value(host), {}};
    co_return ResolveResult{{}, QStringLiteral("host not found")};
}

namespace {

QByteArray trace(const QString& ip) {
    return QStringLiteral("fl=1\nh=probe\nip=%1\nts=1\n").arg(ip).toUtf8();
}

} // namespace

WindowsWorld::WindowsWorld() {
    setActiveLanguageCode(QStringLiteral("en")); // messages compare in English
    // Pauses and periods stay shrunk; every network wait gets room enough for a loaded machine.
    Timing& t = tp.timing;
    for (Ms* wait : {&t.apiConnectTimeout, &t.apiReceiveTimeout, &t.traceTimeoutV4, &t.traceTimeoutV6,
                     &t.tcpProbeTimeout, &t.pingTimeout, &t.plainProbeConnectTimeout,
                     &t.traceProbeConnectTimeout, &t.probeReadTimeout, &t.verdictTimeout,
                     &t.entryFetchTimeout, &t.dnsResolveTimeout, &t.systemCommandTimeout}) {
        *wait = 3s;
    }
    t.engineWaitLimit = 30s;
    t.coreCallLimit = 3s;
    t.monitorTick = 20ms;

    {
        // The system picks a free port, and the listener closes at the end of this scope.
        // Connections to deadPort are then refused as long as nothing else takes that port.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        deadPort = closed.serverPort();
    }
    probe.listen();
    // Makes one handler per kind of probe. The two flags are fixed here, but `exit` is looked up
    // on each request, so tests switch behaviour without registering routes again.
    const auto answer = [this](bool https, bool v6) {
        return [this, https, v6](const LocalRequest&) {
            if (exit == Exit::silent || (https && exit == Exit::plainOnly))
                return LocalReply::faulty(LocalReply::Fault::Drop);
            if (v6) {
                const auto seen = host.visibleV6();
                return seen ? LocalReply::text(trace(*seen)) : LocalReply::faulty(LocalReply::Fault::Drop);
            }
            // Exit::home overrides only this IPv4 answer; the IPv6 branch above keeps following
            // the host's model.
            return LocalReply::text(trace(exit == Exit::home ? host.homeV4 : host.visibleV4()));
        };
    };
    probe.route("GET", QStringLiteral("/https/trace"), answer(true, false));
    probe.route("GET", QStringLiteral("/https/trace6"), answer(true, true));
    probe.route("GET", QStringLiteral("/cdn-cgi/trace"), answer(false, false));

    // This assignment replaces the whole set, so it has to come before the single overrides below,
    // and both before ApiDirectory receives the endpoints.
    tp.endpoints = service.endpoints();
    tp.endpoints.traceV4 = QUrl(probe.origin() + QStringLiteral("/https/trace"));
    tp.endpoints.traceV6 = QUrl(probe.origin() + QStringLiteral("/https/trace6"));
    tp.endpoints.tcpProbeHost = QStringLiteral("127.0.0.1");
    tp.endpoints.tcpProbeTlsPort = probe.port();
    tp.endpoints.tcpProbePlainPort = probe.port();
    tp.endpoints.pingPort = probe.port();

    service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(configFor()));
    service.route("POST", QStringLiteral("/probe/client-verdict"), LocalReply::json(R"({"ok":true})"));
    setEntries({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")});

    // Asked through a callback, so the host's model sees the core's state at that moment and not
    // the one at construction.
    host.coreState = [this] { return std::optional<McoreAdapterState>(core.adapterState()); };

    api = std::make_unique<ApiDirectory>(tp.endpoints, tp.clock, tp.timing);
    deviceId = std::make_unique<DeviceId>(tp.settings);
    routing = std::make_unique<RoutingController>(tp.settings);
    parental = std::make_unique<ParentalController>(tp.settings, tp.clock, tp.timing);
}

WindowsWorld::~WindowsWorld() {
    // A core call a test left hanging would keep the core's thread, and this world, past the end.
    core.release();
    // Nothing may be asking the service when the world goes: a reconnect of the engine's own can
    // start right after a disconnect, so settle twice.
    for (int round = 0; engine && round < 3; ++round) {
        QCoro::waitFor(engine->disconnect());
        QTest::qWait(10);
        if (!engine->connecting())
            break;
    }
    // Destroyed by hand while the rest of the world still exists, because the event loop must run
    // once more afterwards.
    engine.reset();
    // Steps that were waiting end now that their owner is gone.
    QTest::qWait(20);
}

Platform WindowsWorld::platform() {
    return Platform{tp.settings, tp.secrets, host, tp.clock, tp.system, tp.timing, tp.endpoints};
}

// The choice between nativeCore and the in-process core is made on the first call; setting
// nativeCore later changes nothing.
WindowsVpnController& WindowsWorld::vpn() {
    if (!engine) {
        // Must exist before the controller, whose Deps dereference it.
        entries = std::make_unique<EntryDirectory>(platform(), *api);
        engine = std::make_unique<WindowsVpnController>(
            platform(),
            WindowsVpnController::Deps{nativeCore ? *nativeCore : core, *api, *deviceId, *routing, *parental,
                                       *entries, resolver},
            [this](const QString& text, bool) { diagLines << text; });
        engine->setUid(QStringLiteral("8c1f0f5e-4d1b-4a53-9d2e-3a1b2c3d4e5f"));
        QObject::connect(engine.get(), &VpnController::changed, engine.get(), [this] {
            // A change signal without a new status adds nothing: connecting, connecting, connected
            // is stored as two entries. A status that returns later is stored again.
            if (statuses.isEmpty() || statuses.last() != engine->status())
                statuses << engine->status();
        });
    }
    return *engine;
}

void WindowsWorld::healOnReconnect() {
    // The hook lasts as long as the engine, so any later disconnect also sets `exit` back to the
    // model.
    QObject::connect(&vpn(), &VpnController::changed, &vpn(), [this] {
        if (engine->status() == VpnStatus::disconnecting)
            exit = Exit::model;
    });
}

void WindowsWorld::connect(int serverId) {
    QCoro::waitFor(vpn().connect(serverId));
}

void WindowsWorld::disconnect() {
    QCoro::waitFor(vpn().disconnect());
}

void WindowsWorld::reconnectByItself(int serverId, const std::function<void()>& meanwhile) {
    exit = Exit::silent;
    connect(serverId);
    QVERIFY(vpn().status() == VpnStatus::connected);
    meanwhile();
    // Hooked up only after `meanwhile`, which therefore must not let the engine's reconnect begin:
    // a disconnecting status missed here would leave the probes silent.
    healOnReconnect();
    const QString own = QStringLiteral("=== connect(server=%1, transport=tcp, auto) ===").arg(serverId);
    // The log line proves that the engine's own connect started, and connecting() turning false
    // that it ended. Whether it succeeded is left to the test.
    QVERIFY(waitUntil([&] { return engineLog().contains(own) && !vpn().connecting(); }, 20000));
}

bool WindowsWorld::waitUntil(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

bool WindowsWorld::waitForLog(const QString& line, int ms) {
    // Compares whole lines, not parts of them, so `line` must be the full text after the time
    // stamp. The log file is read afresh on each poll.
    return waitUntil([&] { return engineLog().contains(line); }, ms);
}

QStringList WindowsWorld::engineLog() const {
    QFile file(QDir(tp.system.exeDir).filePath(EngineCommands::kLogFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString& line :
         QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Cuts at the first double space: "stamp  text" becomes "text". A line without one is kept
        // whole.
        const qsizetype gap = line.indexOf(QStringLiteral("  "));
        lines << (gap >= 0 ? line.mid(gap + 2) : line);
    }
    return lines;
}

QStringList WindowsWorld::netCommands() const {
    QStringList out;
    for (const auto& call : host.calls) {
        if (call.program == QLatin1String("route") || call.program == QLatin1String("netsh"))
            out << call.line();
    }
    return out;
}

QString WindowsWorld::bypassFile(const QString& name) const {
    return QDir(tp.system.protDir).filePath(name);
}

QString WindowsWorld::readBypass(const QString& name) const {
    QFile file(bypassFile(name));
    // A missing file and an empty one both give an empty string; hasBypass() tells them apart.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WindowsWorld::hasBypass(const QString& name) const {
    return QFile::exists(bypassFile(name));
}

QByteArray WindowsWorld::configFor(const QString& address) {
    // The address goes into the JSON unescaped, so it must not contain quotes or backslashes.
    return QStringLiteral(
               R"({"log":{"loglevel":"warning"},)"
               R"("outbounds":[{"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"%1","port":443}]}},)"
               R"({"tag":"direct","protocol":"freedom"},{"tag":"block","protocol":"blackhole"}],)"
               R"("inbounds":[{"tag":"socks","listen":"127.0.0.1","port":10808,"protocol":"socks"}]})")
        .arg(address)
        .toUtf8();
}

void WindowsWorld::setEntries(const QStringList& ips) {
    QJsonArray list;
    for (const QString& ip : ips)
        list.append(QJsonObject{{QStringLiteral("ip"), ip}});
    service.json("GET", QStringLiteral("/api/entries"), QJsonObject{{QStringLiteral("entries"), list}});
}

void WindowsWorld::useBypassRoutes(const QStringList& ruCidrs) {
    // The marker stays empty; opening it for writing is enough to create it.
    QFile marker(QDir(tp.system.exeDir).filePath(QStringLiteral("no_sockopt.txt")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    const QString assets = mcoreAssetDir(tp.system.exeDir);
    QVERIFY(QDir().mkpath(assets));
    QFile cidrs(QDir(assets).filePath(QStringLiteral("ru_cidrs.txt")));
    QVERIFY(cidrs.open(QIODevice::WriteOnly));
    // The leading spaces and the blank lines between prefixes make the reader of this list cope
    // with untidy input.
    cidrs.write((QStringLiteral("  ") + ruCidrs.join(QStringLiteral("\n\n"))).toUtf8());
}

QList<QJsonObject> WindowsWorld::verdicts() const {
    QList<QJsonObject> out;
    for (const LocalRequest& r : service.requests(QStringLiteral("/probe/client-verdict")))
        out << QJsonDocument::fromJson(r.body).object();
    return out;
}

QStringList WindowsWorld::engineRoutes() const {
    QStringList out;
    for (const auto& r : host.routes) {
        if (r.nextHop == WindowsVpnController::kTunGateway || (r.v6 && r.ifIndex == 1) ||
            r.prefix.endsWith(QLatin1String("/32")) ||
            (r.ifIndex == SimulatedWindowsHost::kPhysicalIndex && r.prefix != QLatin1String("0.0.0.0/0")))
            out << r.prefix;
    }
    return out;
}

namespace {

EntryDirectory& entriesOf(WindowsWorld& w) {
    w.vpn(); // makes the world's entry directory
    return *w.entries;
}

} // namespace

// Members are built in the order the struct declares them, and later ones take references to
// earlier ones, so that order must hold. The config's log callback captures `this`, so the object
// must stay where it was built, and the world must outlive it.
EngineParts::EngineParts(WindowsWorld& w)
    : commands(w.platform(), [&w](const QString& line) { w.diagLines << line; })
    , journal(w.platform(), commands)
    , adapters(w.platform(), commands)
    , config(w.platform(), *w.routing, *w.parental, entriesOf(w), w.resolver,
             [this](const QString& line) { commands.log(line); })
    , routes(w.platform(), commands, journal, adapters, config)
    , bypass(w.platform(), BypassSet::Deps{commands, journal, routes, *w.routing, *w.parental, w.resolver},
             [] { return 0; }) {}

} // namespace mirvalo::test
