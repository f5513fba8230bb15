/*
 * Feeds the tunnel's connection events into the timeline from construction on. The objects passed
 * in, the timing included, are held by reference and must outlive this one.
 */
#include "ui/screens/connection_services.h"

#include "engine/vpn_controller.h"

namespace mirvalo {

ConnectionServices::ConnectionServices(VpnController& vpn, Clipboard& clipboard, Clock& clock,
                                       const Timing& timing, QObject* parent)
    : QObject(parent)
    , _vpn(vpn)
    , _clipboard(clipboard)
    , _clock(clock)
    , _timing(timing)
    , _timeline(&clipboard) {
    QObject::connect(&vpn, &VpnController::connectionEvent, &_timeline, &ConnectionTimelineModel::add);
}

} // namespace mirvalo
