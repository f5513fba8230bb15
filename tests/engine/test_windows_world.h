#pragma once

#include "api/api_directory.h"
#include "auth/device_id.h"
#include "demo/local_http_server.h"
#include "demo/simulated_windows_host.h"
#include "engine/bypass_set.h"
#include "engine/core_config.h"
#include "engine/engine_commands.h"
#include "engine/entry_directory.h"
#include "engine/host_resolver.h"
#include "engine/journal_store.h"
#include "engine/route_table.h"
#include "engine/tun_adapters.h"
#include "engine/windows_vpn_controller.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "support/fake_mcore.h"
#include "support/fake_service.h"
#include "support/test_platform.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

namespace mirvalo::test {

// Answers lookups from a table; unknown names are not found.
class TableResolver final : public HostResolver {
public:
    QCoro::Task<ResolveResult> resolveIPv4(QString host, Ms) override;
    QHash<QString, QStringList> answers;
    int delayMs = 0; // each lookup takes this long
};

// The engine's whole world on this machine: the simulated Windows host with the in-process core, the
// service (configuration, entries, verdicts) and the exit-probe targets on 127.0.0.1, shrunk timings,
// and the real WindowsVpnController on top.
struct WindowsWorld {
    // What the exit probes see.
    enum class Exit {
        model,     // the host's model decides: home addresses, or the exit once traffic enters the tunnel
        home,      // the home address whatever the routes say (traffic walks past the tunnel)
        plainOnly, // the HTTPS probes fail, plain HTTP still answers
        silent,    // nothing answers at all
    };

    WindowsWorld();
    ~WindowsWorld();

    TestPlatform tp;
    FakeService service;
    LocalHttpServer probe;
    quint16 deadPort = 0;
    SimulatedWindowsHost host;
    FakeMcore core;
    // When set before the engine is built, the engine calls this core instead of the in-process one.
    McoreApi* nativeCore = nullptr;
    TableResolver resolver;
    std::unique_ptr<ApiDirectory> api;
    std::unique_ptr<DeviceId> deviceId;
    std::unique_ptr<RoutingController> routing;
    std::unique_ptr<ParentalController> parental;
    std::unique_ptr<EntryDirectory> entries;
    std::unique_ptr<WindowsVpnController> engine;

    Exit exit = Exit::model;
    QStringList diagLines;
    QList<VpnStatus> statuses; // each status the engine moved to, in order

    Platform platform();
    // The engine, built on first use so that a test can change the world before.
    WindowsVpnController& vpn();

    // The exit probes follow the model again as soon as the engine starts to reconnect.
    void healOnReconnect();
    void connect(int serverId = 1);
    void disconnect();
    // A connect the engine makes by itself: a first connect to `serverId` whose tunnel carries
    // nothing, then `meanwhile`, then the engine's own reconnect to the next entry, awaited. The
    // exit probes follow the model again from that reconnect on.
    void reconnectByItself(int serverId, const std::function<void()>& meanwhile);
    // Runs the event loop until `done` holds or `ms` have passed; whether it holds.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000);
    bool waitForLog(const QString& line, int ms = 5000);

    // The engine log without its time stamps, and the route/netsh commands the host received.
    QStringList engineLog() const;
    QStringList netCommands() const;
    // The bypass files, in the protected folder.
    QString bypassFile(const QString& name) const;
    QString readBypass(const QString& name) const;
    bool hasBypass(const QString& name) const;

    // The service's configuration naming `address` as the server.
    static QByteArray configFor(const QString& address = QStringLiteral("localhost"));
    void setEntries(const QStringList& ips);
    // Turns off the binding of direct traffic, so that the bypass set is laid, with these prefixes in
    // the core's assets.
    void useBypassRoutes(const QStringList& ruCidrs = {QStringLiteral("5.3.0.0/16"),
                                                       QStringLiteral("31.13.0.0/18")});
    QList<QJsonObject> verdicts() const;
    // The routes the engine installs, present on the host.
    QStringList engineRoutes() const;
};

// The engine's collaborators built on their own over a world (its host, folders, log file and
// diagnostic lines), for tests of one of them.
struct EngineParts {
    explicit EngineParts(WindowsWorld& w);

    EngineCommands commands;
    JournalStore journal;
    TunAdapters adapters;
    CoreConfig config;
    RouteTable routes;
    BypassSet bypass;
};

} // namespace mirvalo::test
