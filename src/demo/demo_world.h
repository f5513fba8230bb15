#pragma once

#include "demo/demo_household.h"
#include "demo/demo_service.h"
#include "demo/demo_world_link.h"
#include "demo/local_http_server.h"
#include "demo/simulated_windows_host.h"
#include "platform/network_interfaces.h"
#include "platform/service_endpoints.h"

namespace mirvalo {

// Everything `mirvalo-demo` runs against, on this machine: the demo service, the simulated
// Windows host (whose adapters the stand-in core brings up), the exit-probe targets, which
// answer with the home address until the simulated routes send traffic into the tunnel's adapter
// and with the exit address from then on, and the household network 127.0.9.0/24 with its Tavrin.
class DemoWorld {
public:
    // `coreLibrary`: the stand-in core that the engine loads, read for the host's adapters.
    explicit DemoWorld(QString coreLibrary = QStringLiteral("mcore"),
                       DemoHousehold::Mode household = DemoHousehold::Mode::Mdns);

    // Opens the service, the probe targets and the household; false when a port could not be opened.
    bool start();
    // Every address of the client pointed at this world.
    ServiceEndpoints endpoints() const;
    // What a client needs to reach this world; `sessionToken` is left for the caller.
    DemoWorldLink link() const;
    // The exit probes answer for the machine whose state a client in another process keeps in
    // `machineFile` (see SimulatedWindowsHost::keepStateIn), not for this world's own host.
    void answerProbesFor(const QString& machineFile);
    // Appends `markup` to every text of the service's answers that the client shows a person
    // (names, titles, labels, questions and answers): a test's proof that none is read as markup.
    void dressTexts(const QString& markup);

    // The stand-in core's library, as the engine of the demo loads it.
    const QString coreLibrary;

    DemoService service;
    LocalHttpServer probe;
    SimulatedWindowsHost host;
    DemoHousehold household;
    // This machine's own address on the household network.
    FixedNetworkInterfaces interfaces{{DemoHousehold::kOwnAddress}};

private:
    void addProbeRoutes();
    SimulatedWindowsHost::Visible visible() const;

    QString _machineFile;
};

} // namespace mirvalo
