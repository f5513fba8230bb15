#pragma once

#include "theme/palette.h"

#include <QColor>
#include <QObject>

namespace mirvalo {

// The one colour source of every view: the thirteen roles of the palette in force. Before the
// theme is first applied they hold the dark palette. Views bind to the properties, so a theme
// change repaints them without a rebuild.
class MColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor bg READ bg NOTIFY changed)
    Q_PROPERTY(QColor bg2 READ bg2 NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor card2 READ card2 NOTIFY changed)
    Q_PROPERTY(QColor gold READ gold NOTIFY changed)
    Q_PROPERTY(QColor gold2 READ gold2 NOTIFY changed)
    Q_PROPERTY(QColor mint READ mint NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor warn READ warn NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY changed)
    Q_PROPERTY(bool isLight READ isLight NOTIFY changed)
    // The one fixed colour outside the palette: the ground of the warning message bar (white text).
    Q_PROPERTY(QColor alertBar READ alertBar CONSTANT)
public:
    using QObject::QObject;

    const MPalette& palette() const { return _palette; }
    // Notifies only when the palette differs.
    void setPalette(const MPalette& palette);

    QColor bg() const { return QColor::fromRgba(_palette.bg); }
    QColor bg2() const { return QColor::fromRgba(_palette.bg2); }
    QColor card() const { return QColor::fromRgba(_palette.card); }
    QColor card2() const { return QColor::fromRgba(_palette.card2); }
    QColor gold() const { return QColor::fromRgba(_palette.gold); }
    QColor gold2() const { return QColor::fromRgba(_palette.gold2); }
    QColor mint() const { return QColor::fromRgba(_palette.mint); }
    QColor green() const { return QColor::fromRgba(_palette.green); }
    QColor red() const { return QColor::fromRgba(_palette.red); }
    QColor ink() const { return QColor::fromRgba(_palette.ink); }
    QColor warn() const { return QColor::fromRgba(_palette.warn); }
    QColor text() const { return QColor::fromRgba(_palette.text); }
    QColor hairline() const { return QColor::fromRgba(_palette.hairline); }
    bool isLight() const { return _palette.isLight; }
    static QColor alertBar() { return QColor::fromRgba(0xFF7A2E2E); }

    // `color` at `opacity` (0…1) of its own alpha, e.g. alpha(gold, 0.35) for the outlined border.
    Q_INVOKABLE static QColor alpha(const QColor& color, qreal opacity);

Q_SIGNALS:
    void changed();

private:
    MPalette _palette = kDarkPalette;
};

} // namespace mirvalo
