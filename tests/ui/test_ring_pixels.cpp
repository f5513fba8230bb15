// The ring drawn by the scene graph looks as the ring always looked: each look, at several points of
// its loop and growth, in both palettes and at the home's, the small and the wide sizes, against the
// same frame painted with QPainter by the drawing code below, kept as it was when the ring was a
// painted item. Needs a renderer with geometry (OpenGL here): CTest runs it on a private Xvfb display.
//
// Tolerance: at most 60 of 255 per channel at any pixel, at most 1 level on average over the picture,
// and no pixel of another colour. Both draw the same shapes; only the edges differ. The raster
// engine strokes a circle about 0.2 px thinner on its diagonals than at its top or side (measured:
// an effective width of 2.30 instead of 2.50 at 45°), while the geometry is exact and fades its edges
// over one pixel; on the outer edge at 45° that is up to ~55 levels where the ring meets the ground.
// A wrong radius, phase, growth or stroke misses by a whole stroke's contrast over many pixels.
#include "support/test_main.h"
#include "theme/m_colors.h"
#include "theme/palette.h"
#include "ui/painters/ring_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGRendererInterface>
#include <QtTest>
#include <cmath>
#include <numbers>

using namespace mirvalo;

namespace {

constexpr int kTolerance = 60;
constexpr double kMeanTolerance = 1.0;
// Two pixels that differ from the ground by more than this share the direction of that difference
// (a colour laid over the ground at any coverage moves it along one line) within kMaxDegrees.
constexpr int kFamilyFloor = 48;
constexpr double kMaxDegrees = 20.0;

// ---- The ring as the painted item drew it ----
constexpr qreal kPi = std::numbers::pi;
constexpr qreal kStroke = 2.5;
constexpr qreal kDot = 4.5;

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
    const auto sixteenths = [](qreal radians) { return qRound(-radians * 180.0 / kPi * 16.0); };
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

void referenceRing(QPainter& p, QPointF centre, qreal w, RingLook look, qreal phase, qreal grow,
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
        arc(p, centre, r, colors.gold, phase * 2 * kPi - kPi / 2, 0.7 * kPi);
        break;
    case RingLook::connected: {
        QRadialGradient glow(centre, 1.32 * r);
        glow.setColorAt(0.62, faded(colors.gold, 0.22));
        glow.setColorAt(1.0, faded(colors.gold, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 1.32 * r, 1.32 * r);
        ring(p, centre, (1 + 0.22 * phase) * r, faded(colors.gold, (1 - phase) * 0.45), 1.5);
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
        arc(p, centre, r, colors.red, -0.35 * kPi, 1.7 * kPi);
        break;
    }
    p.restore();
}
// ---- end of the painted item's drawing ----

struct Mismatch {
    int worst = 0;
    double mean = 0;
    QPoint worstAt;
    int offColour = 0;
    QPoint offColourAt;
};

double degreesBetween(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double norms = std::hypot(a[0], a[1], a[2]) * std::hypot(b[0], b[1], b[2]);
    return std::acos(std::clamp(dot / norms, -1.0, 1.0)) * 180.0 / kPi;
}

Mismatch compare(const QImage& got, const QImage& want, QRgb ground) {
    Mismatch m;
    qint64 total = 0;
    const auto away = [ground](QRgb p) {
        return std::array<int, 3>{qRed(p) - qRed(ground), qGreen(p) - qGreen(ground),
                                  qBlue(p) - qBlue(ground)};
    };
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const QRgb g = got.pixel(x, y);
            const QRgb w = want.pixel(x, y);
            const int diff = std::max({std::abs(qRed(g) - qRed(w)), std::abs(qGreen(g) - qGreen(w)),
                                       std::abs(qBlue(g) - qBlue(w))});
            total += diff;
            if (diff > m.worst) {
                m.worst = diff;
                m.worstAt = {x, y};
            }
            const auto a = away(g);
            const auto b = away(w);
            const int reach = std::min(std::max({std::abs(a[0]), std::abs(a[1]), std::abs(a[2])}),
                                       std::max({std::abs(b[0]), std::abs(b[1]), std::abs(b[2])}));
            if (reach > kFamilyFloor && degreesBetween(a, b) > kMaxDegrees) {
                ++m.offColour;
                m.offColourAt = {x, y};
            }
        }
    }
    m.mean = double(total) / (want.width() * want.height());
    return m;
}

RingColors colorsOf(const MPalette& palette) {
    return {QColor::fromRgba(palette.gold), QColor::fromRgba(palette.green), QColor::fromRgba(palette.red),
            QColor::fromRgba(palette.warn)};
}

} // namespace

class TestRingPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        _window.setColor(Qt::black);
        _window.resize(300, 300);
        _item = new RingItem(_window.contentItem());
        _window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&_window));
        const auto api = _window.rendererInterface()->graphicsApi();
        QVERIFY2(QSGRendererInterface::isApiRhiBased(api),
                 "the ring's geometry needs a hardware-style renderer; run on a display with OpenGL");
    }

    void sameAsThePaintedRing_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("health");
        QTest::addColumn<qreal>("phase");
        QTest::addColumn<qreal>("grow");

        using S = VpnStatus;
        using H = TunnelHealth;
        struct Look {
            const char* name;
            S status;
            H health;
            bool moves;
        };
        const Look looks[] = {
            {"off", S::disconnected, H::unknown, false}, {"connecting", S::connecting, H::unknown, true},
            {"connected", S::connected, H::ok, true},    {"no traffic", S::connected, H::noTraffic, true},
            {"error", S::error, H::unknown, false},
        };
        // The home's ring (tall window, also the 360×640 one), the smallest and the largest of the
        // wide row.
        for (const qreal size : {220.0, 120.0, 240.0}) {
            for (const bool light : {false, true}) {
                for (const Look& look : looks) {
                    const auto row = [&](qreal phase, qreal grow) {
                        QTest::addRow("%s %g %s phase %g grow %g", look.name, size, light ? "light" : "dark",
                                      phase, grow)
                            << size << light << int(look.status) << int(look.health) << phase << grow;
                    };
                    for (const qreal phase :
                         look.moves ? QList<qreal>{0, 0.25, 0.5, 0.75} : QList<qreal>{0}) {
                        row(phase, look.status == S::connected ? 1.0 : 0.0);
                    }
                    if (look.status == S::connected && look.health == H::ok) {
                        row(0.25, 0.5);
                    }
                }
            }
        }
    }
    void sameAsThePaintedRing() {
        QFETCH(qreal, size);
        QFETCH(bool, light);
        QFETCH(int, status);
        QFETCH(int, health);
        QFETCH(qreal, phase);
        QFETCH(qreal, grow);

        const MPalette& palette = light ? kLightPalette : kDarkPalette;
        const RingColors colors = colorsOf(palette);
        const QColor ground = QColor::fromRgba(palette.bg);
        const int side = qRound(size * 1.2);
        _window.setColor(ground);
        _item->setSize(QSizeF(side, side));
        _item->setRingSize(size);
        _item->setStatus(status);
        _item->setHealth(health);
        _item->setGold(colors.gold);
        _item->setGreen(colors.green);
        _item->setRed(colors.red);
        _item->setWarn(colors.warn);
        _item->setPhase(phase);
        _item->setGrow(grow);

        // The window stays 300 × 300, large enough for every size; the ring sits in its corner.
        const QImage got = _window.grabWindow().copy(0, 0, side, side).convertToFormat(QImage::Format_RGB32);
        QImage want(side, side, QImage::Format_RGB32);
        want.fill(ground);
        {
            QPainter p(&want);
            referenceRing(p, QPointF(side / 2.0, side / 2.0), size,
                          ringLook(static_cast<VpnStatus>(status), static_cast<TunnelHealth>(health)), phase,
                          grow, colors);
        }
        const Mismatch m = compare(got, want, ground.rgb());
        if (m.worst > kTolerance || m.mean > kMeanTolerance || m.offColour > 0) {
            const QString stem = QDir::temp()
                                     .filePath(QStringLiteral("ring-%1").arg(QTest::currentDataTag()))
                                     .replace(QLatin1Char(' '), QLatin1Char('-'));
            got.save(stem + QStringLiteral("-got.png"));
            want.save(stem + QStringLiteral("-want.png"));
        }
        QVERIFY2(m.worst <= kTolerance, qPrintable(QStringLiteral("%1 levels off at (%2, %3)")
                                                       .arg(m.worst)
                                                       .arg(m.worstAt.x())
                                                       .arg(m.worstAt.y())));
        QVERIFY2(m.mean <= kMeanTolerance,
                 qPrintable(QStringLiteral("%1 levels off on average").arg(m.mean)));
        QVERIFY2(m.offColour == 0, qPrintable(QStringLiteral("%1 pixels of another colour, e.g. at (%2, %3)")
                                                  .arg(m.offColour)
                                                  .arg(m.offColourAt.x())
                                                  .arg(m.offColourAt.y())));
    }

private:
    QQuickWindow _window;
    RingItem* _item = nullptr;
};

MIRVALO_TEST_MAIN(TestRingPixels)
#include "test_ring_pixels.moc"
