#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>

namespace mirvalo {

// The three families, referred to by name only; registerMirvaloFonts() makes them available.
inline const QString kDisplayFamily = QStringLiteral("Cormorant Garamond");
inline const QString kUiFamily = QStringLiteral("Manrope");
inline const QString kMonoFamily = QStringLiteral("JetBrains Mono");

// Large headings and the big status words (weight 500; views set line height 1.05).
QFont mDisplay(qreal size);
// The small gold label above a section: Manrope 10, weight 600, letter spacing 1.6.
QFont mEyebrow();
// Figures, codes, versions, pings.
QFont mMono(qreal size, int weight = 500);
// Every other text.
QFont mUiFont(qreal size, int weight = 400);

// The largest size from `largest` down to `smallest`, in whole pixels, at which each of `texts` in the
// UI face fits `width`; `smallest` when none does. Labels that should look alike share it.
qreal mUiSizeFitting(const QStringList& texts, qreal width, qreal largest, qreal smallest, int weight = 400);

// Registers the font files compiled into the resources. Yields the families that failed to load.
QStringList registerMirvaloFonts();

// The text styles as QML calls them: `font: MStyles.display(21)`; the colour comes from MColors.
class MStyles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE static QFont display(qreal size) { return mDisplay(size); }
    Q_INVOKABLE static QFont eyebrow() { return mEyebrow(); }
    Q_INVOKABLE static QFont mono(qreal size, int weight = 500) { return mMono(size, weight); }
    Q_INVOKABLE static QFont ui(qreal size, int weight = 400) { return mUiFont(size, weight); }
    Q_INVOKABLE static qreal uiSizeFitting(const QStringList& texts, qreal width, qreal largest,
                                           qreal smallest, int weight = 400) {
        return mUiSizeFitting(texts, width, largest, smallest, weight);
    }
};

} // namespace mirvalo
