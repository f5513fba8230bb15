/*
 * Paints three pictures with the caller's QPainter: the connection ring, a country flag cut to a
 * disc, and the Telegram mark. Two further functions paint nothing and map a tunnel state to a
 * ring look and to a text key. paintRing takes such a look with a phase and a growth and composes
 * it from the small ring, arc and dot helpers, while paintFlagDisc tries the flag tables first and
 * falls back to lettering. Radii and positions scale with the given size, but the ring's strokes
 * and dot stay fixed. Each public painter saves the painter's state and restores it at the end.
 */
#include "ui/painters/ring_paint.h"

#include "theme/m_colors.h"
#include "theme/text_styles.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <numbers>

namespace mirvalo {

namespace {

constexpr qreal kPi = std::numbers::pi;
constexpr qreal kStroke = 2.5;
constexpr qreal kDot = 4.5;

// Angles in radians, 0 to the right, positive clockwise (screen coordinates).
QRectF circleRect(QPointF centre, qreal radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

void ring(QPainter& p, QPointF centre, qreal radius, const QColor& color, qreal stroke = kStroke) {
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}

void arc(QPainter& p, QPointF centre, qreal radius, const QColor& color, qreal start, qreal sweep) {
    QPen pen(color, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // QPainter counts sixteenths of a degree, counter-clockwise.
    const auto sixteenths = [](qreal radians) { return qRound(-radians * 180.0 / kPi * 16.0); };
    // The minus sign turns clockwise radians into Qt's direction: a start of -π/2 becomes 1440,
    // the top of the circle, and a sweep of 0.7π becomes -2016, which runs clockwise.
    p.drawArc(circleRect(centre, radius), sixteenths(start), sixteenths(sweep));
}

void dot(QPainter& p, QPointF at, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(at, kDot, kDot);
}

QColor faded(const QColor& color, qreal opacity) {
    return MColors::alpha(color, opacity);
}

struct Bands {
    QRgb top, middle, bottom;
};
struct Cross {
    QRgb ground, cross;
};

const QHash<QString, Bands>& bandFlags() {
    // Built on the first call and shared afterwards. Returning a reference matters to paintFlag,
    // which compares constFind() with constEnd() from two separate calls; both must belong to the
    // same hash.
    static const QHash<QString, Bands> flags{
        {QStringLiteral("nl"), {0xFFAE1C28, 0xFFF2F0EA, 0xFF21468B}},
        {QStringLiteral("de"), {0xFF1A1A1A, 0xFFC8102E, 0xFFE8B923}},
        {QStringLiteral("ru"), {0xFFF2F0EA, 0xFF1F4CA1, 0xFFC8102E}},
        {QStringLiteral("at"), {0xFFC8102E, 0xFFF2F0EA, 0xFFC8102E}},
        {QStringLiteral("fr"), {0xFF21468B, 0xFFF2F0EA, 0xFFC8102E}},
        {QStringLiteral("it"), {0xFF2E8B57, 0xFFF2F0EA, 0xFFC8102E}},
        {QStringLiteral("es"), {0xFFC8102E, 0xFFE8B923, 0xFFC8102E}},
        {QStringLiteral("lt"), {0xFFE8B923, 0xFF2E8B57, 0xFFC8102E}},
        {QStringLiteral("ee"), {0xFF2E5E9E, 0xFF1A1A1A, 0xFFF2F0EA}},
    };
    return flags;
}

const QHash<QString, Cross>& crossFlags() {
    static const QHash<QString, Cross> flags{
        {QStringLiteral("ch"), {0xFFC8102E, 0xFFF2F0EA}}, {QStringLiteral("fi"), {0xFFF2F0EA, 0xFF1F4CA1}},
        {QStringLiteral("se"), {0xFF1F4CA1, 0xFFE8B923}}, {QStringLiteral("dk"), {0xFFC8102E, 0xFFF2F0EA}},
        {QStringLiteral("no"), {0xFFC8102E, 0xFFF2F0EA}},
    };
    return flags;
}

// True when the code has a drawing; paints it.
bool paintFlag(QPainter& p, qreal w, qreal h, const QString& code) {
    // The lookups are case-sensitive, so only lower-case codes find a drawing. The branches below
    // change the pen and brush and leave them changed; the caller restores them.
    const auto fill = [&p](QRectF rect, QRgb color) { p.fillRect(rect, QColor::fromRgba(color)); };
    if (const auto bands = bandFlags().constFind(code); bands != bandFlags().constEnd()) {
        const std::array<QRgb, 3> colors{bands->top, bands->middle, bands->bottom};
        for (int i = 0; i < 3; ++i) {
            // Each band overlaps the next by half a pixel so that no seam shows.
            fill(QRectF(0, i * h / 3, w, h / 3 + 0.5), colors[static_cast<size_t>(i)]);
        }
        return true;
    }
    if (const auto cross = crossFlags().constFind(code); cross != crossFlags().constEnd()) {
        fill(QRectF(0, 0, w, h), cross->ground);
        if (code == QLatin1String("ch")) {
            const QPointF c(w / 2, h / 2);
            // Both bars are measured in w, so the arms stay equal: 0.6 w long and 0.21 w thick,
            // crossing at the centre.
            fill(QRectF(c.x() - 0.105 * w, c.y() - 0.3 * w, 0.21 * w, 0.6 * w), cross->cross);
            fill(QRectF(c.x() - 0.3 * w, c.y() - 0.105 * w, 0.6 * w, 0.21 * w), cross->cross);
        } else {
            fill(QRectF(0, h / 2 - 0.1 * w, w, 0.2 * w), cross->cross);
            // The upright bar covers 0.27 w to 0.47 w, left of the middle, unlike the centred
            // cross above.
            fill(QRectF(0.27 * w, 0, 0.2 * w, h), cross->cross);
        }
        return true;
    }
    if (code == QLatin1String("us")) {
        // Seven stripes, the even ones red, so the first and last are both red. The blue field
        // painted over them is four stripes high and ends on a stripe's edge.
        const qreal c = h / 7;
        for (int i = 0; i < 7; ++i) {
            fill(QRectF(0, i * c, w, c + 0.5), i % 2 == 0 ? 0xFFC8102E : 0xFFF2F0EA);
        }
        fill(QRectF(0, 0, 0.48 * w, 4 * c), 0xFF2A3F7A);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFF2F0EA));
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Three by three dots placed within the blue field: 0.30, 0.52 and 0.74 of its
                // width, and a quarter, half and three quarters of its height.
                p.drawEllipse(QPointF((0.3 + 0.22 * j) * 0.48 * w, (0.25 + 0.25 * i) * 4 * c), 0.022 * w,
                              0.022 * w);
            }
        }
        return true;
    }
    if (code == QLatin1String("sg")) {
        fill(QRectF(0, 0, w, h / 2), 0xFFC8102E);
        fill(QRectF(0, h / 2, w, h / 2), 0xFFF2F0EA);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFF2F0EA));
        p.drawEllipse(QPointF(0.3 * w, 0.26 * h), 0.13 * w, 0.13 * w);
        p.setBrush(QColor::fromRgba(0xFFC8102E));
        // The red disc covers most of the white one and leaves a crescent. White starts at 0.17 w
        // and red at 0.23 w, so the crescent is 0.06 w thick at its left edge.
        p.drawEllipse(QPointF(0.35 * w, 0.26 * h), 0.12 * w, 0.12 * w);
        return true;
    }
    return false;
}

} // namespace

RingLook ringLook(VpnStatus status, TunnelHealth health) {
    // Keep the branches in step with ringWordKey(), or the ring and its word will disagree. A
    // connected tunnel counts as connected for any health other than verifying and noTraffic.
    switch (status) {
    case VpnStatus::connected:
        if (health == TunnelHealth::verifying) {
            return RingLook::connecting;
        }
        return health == TunnelHealth::noTraffic ? RingLook::noTraffic : RingLook::connected;
    case VpnStatus::connecting:
    case VpnStatus::disconnecting:
        return RingLook::connecting;
    case VpnStatus::error:
        return RingLook::error;
    case VpnStatus::disconnected:
        break;
    }
    return RingLook::disconnected;
}

QString ringWordKey(VpnStatus status, TunnelHealth health) {
    // Finer than ringLook(): verifying, connecting and disconnecting share one look but each has
    // its own word.
    switch (status) {
    case VpnStatus::connected:
        if (health == TunnelHealth::verifying) {
            return QStringLiteral("ring.verifying");
        }
        return health == TunnelHealth::noTraffic ? QStringLiteral("ring.noTraffic")
                                                 : QStringLiteral("ring.connected");
    case VpnStatus::connecting:
        return QStringLiteral("ring.connecting");
    case VpnStatus::disconnecting:
        return QStringLiteral("ring.disconnecting");
    case VpnStatus::error:
        return QStringLiteral("ring.error");
    case VpnStatus::disconnected:
        break;
    }
    return QStringLiteral("ring.disconnected");
}

void paintRing(QPainter& p, QPointF centre, qreal w, RingLook look, qreal phase, qreal grow,
               const RingColors& colors) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = 0.44 * w;
    const QColor track = faded(colors.gold, 0.28);
    const QPointF top(centre.x(), centre.y() - r);
    switch (look) {
    case RingLook::disconnected:
        ring(p, centre, r, track);
        dot(p, top, colors.gold);
        break;
    case RingLook::connecting:
        ring(p, centre, r, track);
        // Phase 0 starts the arc at the top and phase 0.25 at the right. Phase 1 is a whole turn
        // later, so the loop restarts without a jump.
        arc(p, centre, r, colors.gold, phase * 2 * kPi - kPi / 2, 0.7 * kPi);
        break;
    case RingLook::connected: {
        QRadialGradient glow(centre, 1.32 * r);
        // The gradient keeps its first colour inside the first stop, so the glow is even up to
        // 0.62 × 1.32 r, about 0.82 r, and then fades to nothing at its rim.
        glow.setColorAt(0.62, faded(colors.gold, 0.22));
        glow.setColorAt(1.0, faded(colors.gold, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 1.32 * r, 1.32 * r);
        // The pulse widens as it fades: at phase 0.5 it has radius 1.11 r and opacity 0.225. At
        // phase 1 it is invisible, which hides the jump back to r.
        ring(p, centre, (1 + 0.22 * phase) * r, faded(colors.gold, (1 - phase) * 0.45), 1.5);
        // A finished ring is a closed ellipse without caps. While growing it is a round-capped arc
        // from the top, a quarter turn at grow 0.25; at 0 no green is drawn.
        if (grow >= 1) {
            ring(p, centre, r, colors.green);
        } else if (grow > 0) {
            arc(p, centre, r, colors.green, -kPi / 2, grow * 2 * kPi);
        }
        break;
    }
    case RingLook::noTraffic:
        ring(p, centre, r, colors.warn);
        dot(p, top, faded(colors.warn, (1 - phase) * 0.5 + 0.5));
        break;
    case RingLook::error:
        // Starts 63 degrees above the right and runs 306 degrees clockwise, which leaves a gap of
        // 54 degrees centred on the top.
        arc(p, centre, r, colors.red, -0.35 * kPi, 1.7 * kPi);
        break;
    }
    p.restore();
}

void paintFlagDisc(QPainter& p, qreal w, const QString& code, const QColor& gold, const QColor& mint,
                   const QColor& bg2) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = w;
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, w, w));
    p.setClipPath(disc);
    const bool drawn = paintFlag(p, w, h, code);
    if (!drawn) {
        p.fillRect(QRectF(0, 0, w, h), bg2);
    }
    // The rim is drawn without the clip so that the path does not cut its soft edge. restore()
    // brings back the clip the caller had.
    p.setClipping(false);
    p.setPen(QPen(MColors::alpha(gold, 0.35), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel less in radius keeps the one-pixel stroke within the box: its outer edge lies
    // exactly at w / 2.
    p.drawEllipse(QPointF(w / 2, w / 2), w / 2 - 0.5, w / 2 - 0.5);
    // The lettering waits until the clip is off and the rim is drawn. It is needed only when
    // paintFlag left the disc plain.
    if (!drawn) {
        QFont font = mMono(0.34 * w, 600);
        p.setFont(font);
        p.setPen(mint);
        const QString label = code == QLatin1String("auto") ? QStringLiteral("⚡") : code.toUpper();
        p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, label);
    }
    p.restore();
}

void paintTelegram(QPainter& p, qreal w, qreal h) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, h);
    ground.setColorAt(0, QColor::fromRgba(0xFF2AABEE));
    ground.setColorAt(1, QColor::fromRgba(0xFF229ED9));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawEllipse(QRectF(0, 0, w, h));
    QPainterPath plane;
    plane.moveTo(0.18 * w, 0.5 * h);
    plane.lineTo(0.84 * w, 0.24 * h);
    plane.lineTo(0.58 * w, 0.73 * h);
    // The fourth corner makes a notch in the lower edge; the faint line drawn last runs from the
    // tip to this corner as the fold.
    plane.lineTo(0.47 * w, 0.585 * h);
    plane.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(plane);
    p.setPen(QPen(QColor::fromRgba(0x1A000000), 0.02 * w));
    p.drawLine(QPointF(0.84 * w, 0.24 * h), QPointF(0.47 * w, 0.585 * h));
    p.restore();
}

} // namespace mirvalo
