#pragma once

#include <QString>

namespace mirvalo {

class RoutingController;

// What decides the tunnel's rules, as one text: the routing mode's name, the applications direct
// and through the tunnel, the sites direct and through the tunnel, the service groups direct (each
// list joined with ","), then the parental signature; joined with "|". A change of it while
// connected means a reconnect.
QString exclusionSignature(const RoutingController& routing, const QString& parentalSig);

} // namespace mirvalo
