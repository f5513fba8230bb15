#pragma once

// A connection's story played into a tunnel the way the engine tells it: one event a step, a
// quarter of a second apart on a clock the test holds. Shared by the model tests and the shots.

#include "app/fake_vpn.h"
#include "engine/connection_event.h"
#include "platform/clock.h"

namespace mirvalo::test {

struct ConnectionStory {
    using Kind = ConnectionEvent::Kind;
    using Reason = ConnectionEvent::Reason;

    FakeVpn& vpn;
    ManualClock& clock;

    void step(int session, Kind kind, Reason reason = Reason::none, bool ok = true,
              const QString& detail = {}, qint64 durationMs = -1) const {
        ConnectionEvent event;
        event.kind = kind;
        event.reason = reason;
        event.ok = ok;
        event.detail = detail;
        event.durationMs = durationMs;
        event.session = session;
        event.at = clock.now();
        clock.set(clock.now().addMSecs(250));
        vpn.tell(event);
    }
    // A connect that came up: configuration, core, adapter, routes, up. The engine's own reconnect
    // starts with its reason and ends in `reconnected` with why it reconnected.
    void cameUp(int session, Reason started = Reason::none, Reason why = Reason::none) const {
        step(session, Kind::connectStarted, started, true, QStringLiteral("tcp"));
        step(session, Kind::configFetched, Reason::none, true, QStringLiteral("200"), 180);
        step(session, Kind::coreStarted, Reason::none, true, {}, 40);
        step(session, Kind::adapterFound, Reason::none, true, QStringLiteral("17"), 1340);
        step(session, Kind::routesLaid, Reason::none, true, QStringLiteral("203.0.113.10"), 90);
        step(session, started == Reason::none ? Kind::connected : Kind::reconnected, why);
    }
};

} // namespace mirvalo::test
