#pragma once

#include "demo/demo_service.h"
#include "demo/local_http_server.h"
#include "demo/simulated_windows_host.h"
#include "platform/service_endpoints.h"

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

    // The stand-in core's library, as the engine of the demo loads it.
    const QString coreLibrary;

    DemoService service;
    LocalHttpServer probe;
    SimulatedWindowsHost host;

private:
    void addProbeRoutes();
};

} // namespace mirvalo
