#pragma once

// The client's seams pointed at a demo world: what `mirvalo-demo` and the window tests hand the
// composition root.

#include "app/app_context.h"

#include <QString>

namespace mirvalo {

class DemoWorld;
struct DemoWorldLink;

// Every address, the command runner and the payment links pointed at the demo world;
// `settingsFile` is the demo's own profile.
AppContext::Options demoOptions(DemoWorld& world, QString settingsFile);
// The same with the world's service, probes and household reached through `link` (a world in a
// process of its own); the machine, its host and the core stay `world`'s.
AppContext::Options demoOptions(DemoWorld& world, QString settingsFile, const DemoWorldLink& link);
// The simulated machine's protected folder of the demo profile `settingsFile`, beside it.
QString demoMachineFolder(const QString& settingsFile);

} // namespace mirvalo
