/*
 * Turns a moment, whatever its time zone, into short local text.
 */
#include "ui/screens/diag_send_rules.h"

namespace mirvalo {

QString diagUntilText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("dd.MM, HH:mm"));
}

} // namespace mirvalo
