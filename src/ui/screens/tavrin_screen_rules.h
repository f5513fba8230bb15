#pragma once

#include <QColor>
#include <QString>

namespace mirvalo {

// Styled text of three plain texts, the middle one bold in `accent`: what the household tab's
// presentation card shows. The texts are escaped, so a translation or a service text never becomes
// markup.
QString accentedStyledText(const QString& before, const QString& accent, const QString& after,
                           const QColor& accentColor);

} // namespace mirvalo
