#include "theme/text_styles.h"

#include <QDir>
#include <QFontDatabase>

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
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    return font;
}

QFont mMono(qreal size, int weight) {
    return styled(kMonoFamily, size, weight);
}

QFont mUiFont(qreal size, int weight) {
    return styled(kUiFamily, size, weight);
}

QStringList registerMirvaloFonts() {
    QStringList families;
    const QDir dir(QStringLiteral(":/mirvalo/fonts"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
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
