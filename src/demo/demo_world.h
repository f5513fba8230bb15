#pragma once

#include "demo/demo_service.h"
#include "demo/local_http_server.h"
#include "demo/simulated_windows_host.h"
#include "platform/service_endpoints.h"

#include <optional>

namespace mirvalo {

// Everything `mirvalo --demo` runs against, on this machine: the demo service, the simulated
// Windows host (whose adapters the stand-in core brings up) and the exit-probe targets, which
// answer with the home address until the simulated routes send traffic into the tunnel's adapter
// and with the exit address from then on.
class DemoWorld {
public:
    // `coreLibrary`: the stand-in core that the engine loads, read for the host's adapters.
    explicit DemoWorld(QString coreLibrary = QStringLiteral("mcore"));

    // Opens the service and the probe targets; false when a port could not be opened.
    bool start();
    // Every address of the client pointed at this world.
    ServiceEndpoints endpoints() const;

    // The public addresses the far side sees: the home line's, or the tunnel's exit once ordinary
    // traffic goes into the core's adapter. IPv6 is the home line's until blocked beside the tunnel.
    QString homeV4 = QStringLiteral("198.51.100.7");
    QString exitV4 = QStringLiteral("203.0.113.99");
    QString homeV6 = QStringLiteral("2001:db8::7");
    QString visibleV4() const;
    std::optional<QString> visibleV6() const;

    DemoService service;
    LocalHttpServer probe;
    SimulatedWindowsHost host;

private:
    void addProbeRoutes();
};

} // namespace mirvalo
