#pragma once

#include "engine/vpn_status.h"

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

namespace mirvalo {

// The five drawings of the connection ring.
enum class RingLook { disconnected, connecting, connected, noTraffic, error };

// The look for a tunnel state; verifying and disconnecting borrow the connecting look.
RingLook ringLook(VpnStatus status, TunnelHealth health);
// The key of the word in the ring's middle ("ring.connected", …).
QString ringWordKey(VpnStatus status, TunnelHealth health);

struct RingColors {
    QColor gold;
    QColor green;
    QColor red;
    QColor warn;
};

// Draws the ring of a control `w` wide around `centre`. The glow and the pulse reach past the
// ring, up to 0.59 × w from the centre, so the surface must leave room around the square.
// `phase` is the 2.8 s loop (0…1), `grow` the eased 300 ms draw-in of the green ring (0…1).
void paintRing(QPainter& painter, QPointF centre, qreal w, RingLook look, qreal phase, qreal grow,
               const RingColors& colors);

// The country disc in a w × w box at the origin: a drawn flag, or `bg2` with the code in capitals.
void paintFlagDisc(QPainter& painter, qreal w, const QString& code, const QColor& gold, const QColor& mint,
                   const QColor& bg2);

// The Telegram mark filling a w × h box at the origin.
void paintTelegram(QPainter& painter, qreal w, qreal h);

} // namespace mirvalo
