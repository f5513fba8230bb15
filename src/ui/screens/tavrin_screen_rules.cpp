/*
 * Joins three plain texts into one rich-text string.
 */
#include "ui/screens/tavrin_screen_rules.h"

namespace mirvalo {

QString accentedStyledText(const QString& before, const QString& accent, const QString& after,
                           const QColor& accentColor) {
    // Each text is escaped, so an ampersand or angle bracket in it shows as itself and is not read
    // as markup.
    return before.toHtmlEscaped() + QStringLiteral("<b><font color=\"") + accentColor.name(QColor::HexRgb) +
           QStringLiteral("\">") + accent.toHtmlEscaped() + QStringLiteral("</font></b>") +
           after.toHtmlEscaped();
}

} // namespace mirvalo
