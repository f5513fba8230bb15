/*
 * Turns connection events into short text for logs and tests, with names taken from Qt's enum
 * metadata; a value outside the enum yields an empty name.
 */
#include "engine/connection_event.h"

#include <QMetaEnum>

namespace mirvalo {

QString ConnectionEvent::kindName(Kind kind) {
    return QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
}

QString ConnectionEvent::reasonName(Reason reason) {
    return QString::fromLatin1(QMetaEnum::fromType<Reason>().valueToKey(int(reason)));
}

QString ConnectionEvent::toString() const {
    QString text = kindName(kind) + (ok ? QStringLiteral(" ok") : QStringLiteral(" failed"));
    // Empty parts are left out, so a plain success reads "connected ok".
    if (reason != Reason::none)
        text += QStringLiteral(" reason=") + reasonName(reason);
    if (!detail.isEmpty())
        text += QStringLiteral(" detail=") + detail;
    return text;
}

} // namespace mirvalo
