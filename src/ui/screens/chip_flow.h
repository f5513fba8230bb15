#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

namespace mirvalo {

// How removable chips (a text and a close mark) wrap into lines, computed ahead so that a list of
// thousands of chips is laid out without making an item for each.
class ChipFlow {
public:
    // The chip's look, as the view draws it.
    static constexpr qreal kSpacing = 8;
    static constexpr qreal kTextLeft = 12;
    static constexpr qreal kCloseWidth = 30;
    static constexpr qreal kHeight = 32;
    // What a chip shows at most; a longer entry ends in "…".
    static constexpr qsizetype kLabelMax = 120;

    struct Line {
        qsizetype first = 0;
        qsizetype count = 0;
    };

    explicit ChipFlow(QFont font);

    // An entry as one line of plain text: control characters and line breaks as blanks, cut short.
    static QString label(const QString& entry);
    // The chip's width for a label, at most `maxWidth`.
    qreal chipWidth(const QString& label, qreal maxWidth);
    // Chips of these widths in lines no wider than `available`, each line holding at least one;
    // from chip `from` on, the first line starting there.
    static QList<Line> lines(const QList<qreal>& widths, qreal available, qsizetype from = 0);

private:
    qreal _textWidth(const QString& text);

    QFont _font;
    // Advances of single characters (ASCII in an array, the rest by code); most labels are
    // measured by adding them up.
    std::array<qreal, 128> _ascii{};
    QHash<char16_t, qreal> _advance;
    QHash<QString, qreal> _measured;
};

} // namespace mirvalo
