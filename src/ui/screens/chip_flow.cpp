/*
 * Turns entries into one-line chip labels, estimates how wide each chip will be and wraps those
 * widths into lines. The usual path is label(), then chipWidth() on its result, then lines() on
 * the collected widths. Measured advances and whole-text widths are cached per instance for the
 * one font given at construction, and nothing trims those caches.
 */
#include "ui/screens/chip_flow.h"

#include <QFontMetricsF>

namespace mirvalo {

namespace {

// Latin, Greek and Cyrillic text has no shaping beyond kerning: the sum of the advances is its
// width within a pixel or two, which the chip's padding absorbs.
bool simpleScript(const QString& text) {
    // Surrogate halves lie above this limit, so emoji are measured as whole text instead of being
    // summed half by half.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x0530; });
}

// Kerning the sum leaves out.
constexpr qreal kSlack = 2;

} // namespace

ChipFlow::ChipFlow(QFont font)
    : _font(std::move(font)) {
    // A negative value marks an advance not measured yet; 0 would not do, as it can be a real
    // width.
    _ascii.fill(-1);
}

QString ChipFlow::label(const QString& entry) {
    // Most entries are short printable ASCII and show as they are, without a copy.
    if (entry.size() <= kLabelMax && std::all_of(entry.begin(), entry.end(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7F;
        })) {
        return entry;
    }
    // One unit beyond the limit is kept so that the size check below can tell a longer entry from
    // one of exactly 120, and the rest of a huge entry is not scanned.
    QString out = entry.left(kLabelMax + 1);
    for (QChar& c : out) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph) {
            c = QLatin1Char(' ');
        }
    }
    if (out.size() > kLabelMax) {
        out.truncate(kLabelMax);
        // The cut may fall inside a surrogate pair; the orphaned first half is dropped before the
        // ellipsis is added.
        if (out.back().isHighSurrogate()) {
            out.chop(1);
        }
        out.append(QChar(0x2026));
    }
    return out;
}

qreal ChipFlow::_textWidth(const QString& text) {
    if (simpleScript(text)) {
        qreal width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 128) {
                if (_ascii[u] < 0) {
                    _ascii[u] = QFontMetricsF(_font).horizontalAdvance(c);
                }
                width += _ascii[u];
                continue;
            }
            auto it = _advance.constFind(u);
            if (it == _advance.cend()) {
                it = _advance.insert(u, QFontMetricsF(_font).horizontalAdvance(c));
            }
            width += *it;
        }
        return width + kSlack;
    }
    auto it = _measured.constFind(text);
    if (it == _measured.cend()) {
        it = _measured.insert(text, QFontMetricsF(_font).horizontalAdvance(text) + kSlack);
    }
    return *it;
}

qreal ChipFlow::chipWidth(const QString& label, qreal maxWidth) {
    return std::min(maxWidth, std::ceil(kTextLeft + _textWidth(label) + kCloseWidth));
}

QList<ChipFlow::Line> ChipFlow::lines(const QList<qreal>& widths, qreal available, qsizetype from) {
    QList<Line> out;
    qreal used = 0;
    for (qsizetype i = from; i < widths.size(); ++i) {
        const qreal width = std::min(widths[i], available);
        // The empty check gives an overwide chip its line and guarantees that back() has an
        // element. With 100 available and widths 40, 40, 40, the second chip reaches 88 and fits,
        // the third would reach 136, so the lines are {0, 2} and {2, 1}.
        if (out.isEmpty() || used + kSpacing + width > available) {
            out.append(Line{i, 1});
            used = width;
        } else {
            ++out.back().count;
            used += kSpacing + width;
        }
    }
    return out;
}

} // namespace mirvalo
