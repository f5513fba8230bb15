#pragma once

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/key_value_store.h"
#include "platform/secret_store.h"
#include "platform/service_endpoints.h"
#include "platform/system_info.h"
#include "platform/timing.h"

namespace mirvalo {

// The seams, handed down by reference from the composition root. Nothing below the root owns them;
// tests build their own set of fakes (tests/support/test_platform.h).
struct Platform {
    KeyValueStore& settings;
    SecretStore& secrets;
    CommandRunner& commands;
    Clock& clock;
    SystemInfo& system;
    const Timing& timing;
    const ServiceEndpoints& endpoints;
};

} // namespace mirvalo
