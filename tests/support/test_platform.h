#pragma once

#include "platform/clock.h"
#include "platform/memory_key_value_store.h"
#include "platform/memory_secret_store.h"
#include "platform/platform.h"
#include "support/recording_command_runner.h"

#include <QTemporaryDir>

namespace mirvalo::test {

// A full set of fakes behind the seams: in-memory settings and secrets, a recording command runner,
// a clock that stands still, fake system facts in a temporary folder, timings shrunk 1000 times (service
// time-outs excepted) and every endpoint on 127.0.0.1. A test changes any field before it builds the unit
// under test.
struct TestPlatform {
    TestPlatform();

    MemoryKeyValueStore settings;
    MemorySecretStore secrets;
    RecordingCommandRunner commands;
    ManualClock clock;
    FakeSystemInfo system;
    Timing timing = testTiming();
    ServiceEndpoints endpoints = ServiceEndpoints::loopback({1, 1, 1}, 1);
    QTemporaryDir dir;

    // Every period shrunk 1000 times, except the service time-outs: a loopback exchange on a busy
    // machine can take longer than 12 ms, and a test that wants a time-out sets its own.
    static Timing testTiming() {
        Timing t = Timing().shrunk(1000);
        t.apiConnectTimeout = 5s;
        t.apiReceiveTimeout = 5s;
        return t;
    }

    Platform platform() { return Platform{settings, secrets, commands, clock, system, timing, endpoints}; }
};

} // namespace mirvalo::test
