#pragma once

#include "platform/clock.h"
#include "platform/memory_key_value_store.h"
#include "platform/memory_secret_store.h"
#include "platform/platform.h"
#include "support/recording_command_runner.h"

#include <QTemporaryDir>

namespace mirvalo::test {

// A full set of fakes behind the seams: in-memory settings and secrets, a recording command runner,
// a clock that stands still, fake system facts in a temporary folder, timings shrunk 1000 times and
// every endpoint on 127.0.0.1. A test changes any field before it builds the unit under test.
struct TestPlatform {
    TestPlatform();

    MemoryKeyValueStore settings;
    MemorySecretStore secrets;
    RecordingCommandRunner commands;
    ManualClock clock;
    FakeSystemInfo system;
    Timing timing = Timing().shrunk(1000);
    ServiceEndpoints endpoints = ServiceEndpoints::loopback({1, 1, 1}, 1);
    QTemporaryDir dir;

    Platform platform() { return Platform{settings, secrets, commands, clock, system, timing, endpoints}; }
};

} // namespace mirvalo::test
