/*
 * Shortens a domain list for display: a, b, c, d becomes "a, b, c …".
 */
#include "ui/screens/routing_rules.h"

namespace mirvalo {

QString domainsLine(const QStringList& domains) {
    QString line = domains.mid(0, 3).join(QStringLiteral(", "));
    if (domains.size() > 3) {
        line += QStringLiteral(" …");
    }
    return line;
}

} // namespace mirvalo
