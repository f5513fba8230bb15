/*
 * Builds the fonts of the views from three family names, finds a size at which labels fit, and
 * loads the bundled font files. The style functions share styled(), which fixes pixel size and
 * weight. registerMirvaloFonts() has to run before text is measured or shown, or Qt substitutes
 * another face for a family that is not installed.
 */
#include "theme/text_styles.h"

#include <QDir>
#include <QFontDatabase>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace mirvalo {

namespace {

QFont styled(const QString& family, qreal size, int weight) {
    QFont font(family);
    // Views lay out in whole pixels; 12.5 becomes 13.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace

QFont mDisplay(qreal size) {
    return styled(kDisplayFamily, size, 500);
}

QFont mEyebrow() {
    QFont font = styled(kUiFamily, 10, 600);
    // The spacing is in pixels, not a percentage of the glyph width.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    return font;
}

QFont mMono(qreal size, int weight) {
    return styled(kMonoFamily, size, weight);
}

QFont mUiFont(qreal size, int weight) {
    return styled(kUiFamily, size, weight);
}

qreal mUiSizeFitting(const QStringList& texts, qreal width, qreal largest, qreal smallest, int weight) {
    // `smallest` itself is never measured: from 16 down to 12 the loop tries 16, 15, 14 and 13,
    // then returns 12. An empty `texts` fits at once and gives `largest`.
    for (qreal size = largest; size > smallest; size -= 1) {
        const QFont font = mUiFont(size, weight);
        // Laid out as a text item lays it out, with a pixel to spare for its rounding.
        const bool fits = std::all_of(texts.cbegin(), texts.cend(), [&](const QString& text) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // A practically unlimited line keeps the text from wrapping, so the natural width
            // covers all of it.
            line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
            layout.endLayout();
            return line.naturalTextWidth() + 1 <= width;
        });
        if (fits) {
            return size;
        }
    }
    return smallest;
}

QStringList registerMirvaloFonts() {
    QStringList families;
    const QDir dir(QStringLiteral(":/mirvalo/fonts"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        // A file that cannot be loaded gives -1 and is skipped; its family then shows up as
        // missing below.
        if (id >= 0) {
            families << QFontDatabase::applicationFontFamilies(id);
        }
    }
    QStringList missing;
    for (const QString& family : {kDisplayFamily, kUiFamily, kMonoFamily}) {
        if (!families.contains(family)) {
            missing << family;
        }
    }
    return missing;
}

} // namespace mirvalo
