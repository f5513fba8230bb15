// The hand-drawn marks on rendered pixels, and every shared component loading without warnings.
#include "app/shell_world.h"
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "i18n/mtexts.h"
#include "qml_ui.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/palette.h"
#include "theme/text_styles.h"
#include "theme/theme_controller.h"
#include "ui/painters/ring_paint.h"
#include "ui/qml_singletons.h"

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtTest>

#include "support/qml_warnings.h"

// A statically linked QML plugin is registered only when something in the program imports it by
// name. The inline snippets below that say "import Mirvalo" depend on this.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Compares red, green and blue separately and ignores alpha. The tolerance is inclusive: with the
// default 10, a channel of 36 matches an expected 26 and 37 does not. A check on transparency
// needs qAlpha instead.
bool near(QRgb actual, QRgb expected, int tolerance = 10) {
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance &&
           qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// Keeps the alpha in the text, so a failure message also shows a difference that near() leaves
// out.
QString hex(QRgb color) {
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

// ring() and disc() fill their images with this, so a pixel still equal to it shows no mark there.
constexpr QRgb kGround = kDarkPalette.bg;
// Leaves 20 pixels around the ring's 200-pixel square. The glow, at 1.32 × 88 = 116 pixels from
// the centre, still ends inside the 120 available, so no image edge cuts it off.
constexpr int kSide = 240;
constexpr qreal kRing = 200; // ring radius 88, centred at 120

// The colours go in by position: gold, green, red, warn. All four are QColor, so a swap would
// still compile and show up only as wrong pixels.
RingColors darkColors() {
    return {QColor::fromRgba(kDarkPalette.gold), QColor::fromRgba(kDarkPalette.green),
            QColor::fromRgba(kDarkPalette.red), QColor::fromRgba(kDarkPalette.warn)};
}

// Calls the painter function directly, without a QML item or an animation. Phase and grow are
// therefore exact inputs, and a pixel depends on nothing that moves with time.
QImage ring(RingLook look, qreal phase, qreal grow) {
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(kGround);
    QPainter painter(&image);
    paintRing(painter, QPointF(kSide / 2.0, kSide / 2.0), kRing, look, phase, grow, darkColors());
    return image;
}

// The disc fills the whole w × w image from its origin. The sample points in the flag tests are
// written for the default width of 60, so changing it moves the bands away from them.
QImage disc(const QString& code, int w = 60) {
    QImage image(w, w, QImage::Format_ARGB32);
    image.fill(kGround);
    QPainter painter(&image);
    paintFlagDisc(painter, w, code, QColor::fromRgba(kDarkPalette.gold), QColor::fromRgba(kDarkPalette.mint),
                  QColor::fromRgba(kDarkPalette.bg2));
    return image;
}

// Points on the ring: the pixel rows and columns that the 2.5-pixel stroke covers fully.
const QPoint kTop(120, 31);
// The stroke around x = 120 + 88 spans 206.75 to 209.25, and pixel 208 spans 208 to 209, so it
// lies wholly inside. On the left the stroke spans 30.75 to 33.25, hence 31 and not 32 - 88. A
// pixel only partly covered would blend with the ground and miss the tolerance.
const QPoint kRight(208, 120);
const QPoint kBottom(120, 208);
const QPoint kLeft(31, 120);

} // namespace

// Qt Test runs each private slot, and a slot ending in _data supplies the rows for its namesake.
// The painter tests need only an image. The QML tests first create a Fixture and then the engine
// or view, so the theme, language and motion objects are destroyed after the QML that may be bound
// to them.
class TestComponents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The style has to be chosen before the first QML that uses Qt Quick Controls is loaded;
        // later calls have no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // An empty list is the passing result. A mismatch returns from here at once, and Qt Test
        // then runs none of the test functions.
        QCOMPARE(registerMirvaloFonts(), QStringList());
        installWarningCollector();
    }
    void cleanupTestCase() { removeWarningCollector(); }
    // Runs before each data row as well as each test, so a warning is charged only to the row that
    // raised it.
    void init() { gWarnings.clear(); }

    // The enums travel as ints, which Qt's test table can store and print without any type
    // registration. The test casts them back.
    void ringLooks_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("health");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("word");

        using S = VpnStatus;
        using H = TunnelHealth;
        const auto row = [](const char* name, S s, H h, RingLook look, const char* word) {
            QTest::newRow(name) << int(s) << int(h) << int(look) << QString::fromLatin1(word);
        };
        row("verifying spins", S::connected, H::verifying, RingLook::connecting, "ring.verifying");
        row("no traffic", S::connected, H::noTraffic, RingLook::noTraffic, "ring.noTraffic");
        row("connected ok", S::connected, H::ok, RingLook::connected, "ring.connected");
        row("connected unknown", S::connected, H::unknown, RingLook::connected, "ring.connected");
        // From here on the tunnel is not connected, and the health is chosen to expose a function
        // that reads it anyway: noTraffic beside connecting must still give the connecting look,
        // and ok beside error must still give the error look.
        row("connecting", S::connecting, H::noTraffic, RingLook::connecting, "ring.connecting");
        row("disconnecting", S::disconnecting, H::ok, RingLook::connecting, "ring.disconnecting");
        row("error", S::error, H::ok, RingLook::error, "ring.error");
        row("off", S::disconnected, H::noTraffic, RingLook::disconnected, "ring.disconnected");
    }
    // Look and word are checked from the same pair because they do not map one to one: verifying,
    // connecting and disconnecting share one look but have three different words.
    void ringLooks() {
        QFETCH(int, status);
        QFETCH(int, health);
        QFETCH(int, look);
        QFETCH(QString, word);
        QCOMPARE(int(ringLook(VpnStatus(status), TunnelHealth(health))), look);
        QCOMPARE(ringWordKey(VpnStatus(status), TunnelHealth(health)), word);
    }

    // An expected colour of 0 is a marker, not a colour: it says that the ring must not be drawn
    // at that point, and ringPixels() then takes its other branch.
    void ringPixels_data() {
        QTest::addColumn<int>("look");
        QTest::addColumn<qreal>("phase");
        QTest::addColumn<qreal>("grow");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("expected");

        // The lambda's parameter types do the conversion to qreal. Streaming a plain 1 into a
        // qreal column would stop the test with a type mismatch.
        const auto row = [](const char* name, RingLook look, qreal phase, qreal grow, QPoint at, QRgb color) {
            QTest::newRow(name) << int(look) << phase << grow << at << color;
        };
        row("connected: green at the top", RingLook::connected, 0.5, 1, kTop, kDarkPalette.green);
        row("connected: green at the left", RingLook::connected, 0.5, 1, kLeft, kDarkPalette.green);
        // The stroke grows clockwise from the top. At grow 0.5 it has passed the right point, a
        // quarter of the way round, but not the left one, at three quarters.
        row("growing: right half drawn", RingLook::connected, 0, 0.5, kRight, kDarkPalette.green);
        row("growing: left half not yet", RingLook::connected, 0.99, 0.5, kLeft, 0);
        row("error: gap at the top", RingLook::error, 0, 0, kTop, 0);
        row("error: red at the bottom", RingLook::error, 0, 0, kBottom, kDarkPalette.red);
        row("error: red at the right", RingLook::error, 0, 0, kRight, kDarkPalette.red);
        row("no traffic: warn ring", RingLook::noTraffic, 0.3, 0, kBottom, kDarkPalette.warn);
        row("no traffic: warn dot", RingLook::noTraffic, 0, 0, kTop, kDarkPalette.warn);
        // The centre of this pixel is 62.5 right of and 62.5 above the ring's centre, which is
        // 88.4 away and 45 degrees past the top. That is within the stroke, and within the arc
        // when the phase is 0.
        row("connecting: arc from the top", RingLook::connecting, 0, 0, QPoint(182, 57), kDarkPalette.gold);
        row("off: gold dot at the top", RingLook::disconnected, 0, 0, kTop, kDarkPalette.gold);
    }
    void ringPixels() {
        QFETCH(int, look);
        QFETCH(qreal, phase);
        QFETCH(qreal, grow);
        QFETCH(QPoint, at);
        QFETCH(QRgb, expected);
        const QRgb pixel = ring(RingLook(look), phase, grow).pixel(at);
        if (expected == 0) {
            // Nothing of the ring's own colours: only the ground, perhaps under the faint glow.
            for (const QRgb own : {kDarkPalette.green, kDarkPalette.red, kDarkPalette.warn}) {
                // A wider tolerance makes this check stricter, since a pixel within 40 of one of
                // these colours already fails, which also catches a faint edge. Gold is not in the
                // list because the glow itself is gold.
                QVERIFY2(!near(pixel, own, 40), qPrintable(hex(pixel)));
            }
        } else {
            QVERIFY2(near(pixel, expected), qPrintable(hex(pixel) + " vs " + hex(expected)));
        }
    }

    void connectedRingGlowsBeyondTheRing() {
        // The glow reaches 1.32 R: a gold tint just outside the ring, the ground further out.
        const QImage image = ring(RingLook::connected, 0.99, 1);
        // The centre of this pixel is 99.5 above the ring's centre, between the stroke's outer
        // edge at 89.25 and the glow's end at 116. The corner pixel below is about 166 away, well
        // past both.
        QVERIFY(image.pixel(120, 20) != kGround);
        QCOMPARE(image.pixel(2, 2), kGround);
    }

    void flagBands_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QRgb>("top");
        QTest::addColumn<QRgb>("middle");
        QTest::addColumn<QRgb>("bottom");
        QTest::newRow("de") << "de" << QRgb(0xFF1A1A1A) << QRgb(0xFFC8102E) << QRgb(0xFFE8B923);
        // The vertical tricolours are expected on their side, with the left-hand colour on top:
        // for "fr" that is blue, white, red from top to bottom.
        QTest::newRow("fr horizontal") << "fr" << QRgb(0xFF21468B) << QRgb(0xFFF2F0EA) << QRgb(0xFFC8102E);
        QTest::newRow("it horizontal") << "it" << QRgb(0xFF2E8B57) << QRgb(0xFFF2F0EA) << QRgb(0xFFC8102E);
        QTest::newRow("ru") << "ru" << QRgb(0xFFF2F0EA) << QRgb(0xFF1F4CA1) << QRgb(0xFFC8102E);
    }
    void flagBands() {
        QFETCH(QString, code);
        QFETCH(QRgb, top);
        QFETCH(QRgb, middle);
        QFETCH(QRgb, bottom);
        const QImage image = disc(code);
        // On a 60-pixel disc the three bands are 20 pixels high, so rows 10, 30 and 50 run through
        // their middles, away from blended borders. That is why a tolerance of 2 is enough.
        QVERIFY2(near(image.pixel(30, 10), top, 2), qPrintable(hex(image.pixel(30, 10))));
        QVERIFY2(near(image.pixel(30, 30), middle, 2), qPrintable(hex(image.pixel(30, 30))));
        QVERIFY2(near(image.pixel(30, 50), bottom, 2), qPrintable(hex(image.pixel(30, 50))));
        // Outside the disc the ground stays.
        QCOMPARE(image.pixel(1, 1), kGround);
    }

    // At width 60 the vertical bar covers x from 16.2 to 28.2, left of the middle at 30. Row 10
    // keeps clear of the horizontal bar and column 50 keeps clear of the vertical one, so each
    // sample tests a single part.
    void nordicCrossLeansLeft() {
        const QImage image = disc(QStringLiteral("se"));
        QVERIFY(near(image.pixel(22, 10), 0xFFE8B923, 2)); // vertical bar at 0.27–0.47 w
        QVERIFY(near(image.pixel(40, 10), 0xFF1F4CA1, 2)); // ground right of it
        QVERIFY(near(image.pixel(50, 30), 0xFFE8B923, 2)); // horizontal bar
    }

    // These codes have no drawn flag and fall back to letters. "auto" is not a country code and
    // has four letters, yet it has to take the same path.
    void unknownCodeShowsCapitalsOnBg2_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("gb") << "gb";
        QTest::newRow("kz") << "kz";
        QTest::newRow("auto") << "auto";
    }
    void unknownCodeShowsCapitalsOnBg2() {
        QFETCH(QString, code);
        const QImage image = disc(code);
        // This point and the next lie inside the disc but outside the box searched for letters, so
        // they show the plain fill.
        QVERIFY2(near(image.pixel(30, 5), kDarkPalette.bg2, 2), qPrintable(hex(image.pixel(30, 5))));
        QVERIFY(near(image.pixel(8, 30), kDarkPalette.bg2, 2));
        // Letter shapes vary with font and smoothing, so no single pixel is expected. The loops
        // count mint pixels in a box of 36 × 24 around the centre, and more than 10 of the 864 is
        // taken as proof that something was written.
        int label = 0;
        for (int y = 18; y < 42; ++y) {
            for (int x = 12; x < 48; ++x) {
                label += near(image.pixel(x, y), kDarkPalette.mint, 30) ? 1 : 0;
            }
        }
        QVERIFY2(label > 10, qPrintable(QString::number(label)));
    }

    void telegramMark() {
        QImage image(40, 40, QImage::Format_ARGB32);
        // Starts transparent, unlike the other images, so that an alpha of 0 in the corner proves
        // nothing was painted outside the round mark.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintTelegram(painter, 40, 40);
        // Ends painting explicitly, so that the drawing is complete before the pixels are read.
        painter.end();
        QVERIFY(near(image.pixel(20, 3), 0xFF2AABEE, 6));
        QVERIFY(near(image.pixel(14, 20), 0xFFFFFFFF, 6)); // inside the plane
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
    }

    void screensLoadWithoutWarnings_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("health");
        QTest::addColumn<QSize>("size");
        // Nine cases at two window shapes give 18 rows. The tag keeps their names distinct, which
        // also lets one shape be run alone from the command line.
        for (const QSize size : {QSize(420, 760), QSize(1100, 640)}) {
            const QString tag =
                size.width() > size.height() ? QStringLiteral(" wide") : QStringLiteral(" tall");
            QTest::newRow(qPrintable("gallery" + tag)) << "gallery" << 0 << 0 << size;
            QTest::newRow(qPrintable("home off" + tag)) << "home" << 0 << 0 << size;
            QTest::newRow(qPrintable("home no traffic" + tag)) << "home" << 2 << 3 << size;
            QTest::newRow(qPrintable("home russia" + tag)) << "home-ru" << 2 << 2 << size;
            QTest::newRow(qPrintable("servers" + tag)) << "servers" << 0 << 0 << size;
            QTest::newRow(qPrintable("servers abroad" + tag)) << "servers-abroad" << 0 << 0 << size;
            QTest::newRow(qPrintable("shell" + tag)) << "shell" << 2 << 2 << size;
            QTest::newRow(qPrintable("shell eviction" + tag)) << "shell-evict" << 0 << 0 << size;
            QTest::newRow(qPrintable("shell message" + tag)) << "shell-message" << 1 << 0 << size;
        }
    }
    // Loads a whole screen, changes theme and language while it is showing, and passes only if no
    // warning was collected. The fixture and the shell world are declared before the view, so they
    // outlive the QML that refers to them.
    void screensLoadWithoutWarnings() {
        QFETCH(QString, screen);
        QFETCH(int, status);
        QFETCH(int, health);
        QFETCH(QSize, size);
        Fixture f;
        // The shell's screens show the real main shell, loaded over the fake service.
        ShellWorld w;
        QVariantMap properties{{QStringLiteral("screen"), screen},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("health"), health}};
        // The account, the start, the chosen server and the tunnel state are set up before the
        // view exists, so the screen's first bindings already see a complete shell.
        if (screen.startsWith(QLatin1String("shell"))) {
            w.account({{"plan", "basic"}});
            w.started();
            w.shell->selectServer(1);
            w.vpn.set(VpnStatus(status), 1);
            if (screen == QLatin1String("shell-evict")) {
                w.vpn.evict(QStringLiteral("android"));
            }
            // Inserting a map overwrites equal keys: "screen" changes from, say, "shell-evict" to
            // "main", while status and health stay. The two objects are passed as plain pointers,
            // and the shell world keeps owning them.
            properties.insert({{QStringLiteral("screen"), QStringLiteral("main")},
                               {QStringLiteral("mainShell"), QVariant::fromValue<QObject*>(w.shell.get())},
                               {QStringLiteral("mainVpn"), QVariant::fromValue<QObject*>(&w.vpn)}});
        }
        QQuickView view;
        // The import path and the initial properties must both be set before setSource(), which
        // resolves the imports and creates the root object.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setInitialProperties(properties);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.setSource(QUrl(QStringLiteral("qrc:/mirvalo_test/Shots.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Theme and language change only once the window is exposed, so the bindings are evaluated
        // again on live items and warnings from that second pass count too.
        f.theme.setMode(MThemeMode::light);
        f.lang.setLangName(QStringLiteral("en"));
        if (screen == QLatin1String("shell-message")) {
            Q_EMIT w.shell->messageRequested(mt(QStringLiteral("shell.ruAccessWarning")), 5000, true);
        }
        // Gives the event loop a moment, so that warnings from delayed work arrive before the list
        // is compared.
        QTest::qWait(20);
        QCOMPARE(gWarnings, QStringList());
    }

    // A centred hint gives way to the cursor once the field has focus; a left one stays beside it.
    void hintAndCursorNeverOverlap_data() {
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("hintShown");
        QTest::newRow("centred, focused") << "AlignHCenter" << true << false;
        QTest::newRow("centred, not focused") << "AlignHCenter" << false << true;
        QTest::newRow("left, focused") << "AlignLeft" << true << true;
    }
    // The alignment is pasted into the QML source by name, so QML itself resolves the enum. The
    // engine is declared before the root object and therefore outlives it.
    void hintAndCursorNeverOverlap() {
        QFETCH(QString, alignment);
        QFETCH(bool, focused);
        QFETCH(bool, hintShown);
        Fixture f;
        QQmlEngine engine;
        const std::unique_ptr<QObject> root = createInlineQml(
            engine, "import QtQuick\nimport Mirvalo\nWindow { width: 300; height: 100; visible: true\n"
                    "SignInField { objectName: \"f\"; width: 300; hint: \"000000\"; "
                    "horizontalAlignment: TextInput." +
                        alignment.toLatin1() + " } }");
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* field = window->findChild<QQuickItem*>(QStringLiteral("f"));
        QVERIFY(field != nullptr);
        if (focused) {
            // An item gets active focus only in an active window, and activation comes from the
            // window system later, hence the waiting check below.
            window->requestActivate();
            field->forceActiveFocus();
            QTRY_VERIFY(field->hasActiveFocus());
        }
        auto* hint = field->findChild<QQuickItem*>(QStringLiteral("fieldHint"));
        QVERIFY(hint != nullptr);
        // isVisible() is the effective visibility, false also when a parent is hidden. The window
        // must therefore be showing before this says anything about the hint.
        QCOMPARE(hint->isVisible(), hintShown);
        QCOMPARE(gWarnings, QStringList());
    }

    void ringControlTapsAndNames() {
        Fixture f;
        f.lang.setLangName(QStringLiteral("en"));
        QQmlEngine engine;
        const std::unique_ptr<QObject> object = createInlineQml(
            engine, "import QtQuick\nimport Mirvalo\nMRingControl { size: 200; status: 2; health: 2 }");
        QVERIFY(object);
        auto* ring = qobject_cast<QQuickItem*>(object.get());
        // The old string form is needed because the object is known here only as a QQuickItem,
        // which has no tapped signal to point to.
        QSignalSpy tapped(ring, SIGNAL(tapped()));

        QCOMPARE(ring->property("word").toString(), QStringLiteral("Connected"));
        QCOMPARE(ring->property("wordColor").value<QColor>(), f.colors.green());

        QQuickWindow window;
        window.resize(240, 240);
        // This sets only the visual parent. The unique_ptr still owns the control, so the window
        // does not delete it.
        ring->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ring->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Space);
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(8, 8)); // a corner, off the ring
        // Two keys and one click make three. The click is about 130 pixels from the control's
        // centre while the ring's radius is 88, so the entire square takes taps.
        QCOMPARE(tapped.size(), 3);

        ring->setProperty("status", 4);
        QCOMPARE(ring->property("word").toString(), QStringLiteral("Error"));
        f.lang.setLangName(QStringLiteral("ru"));
        // The same object has to change its word when the language changes; nothing is created
        // anew between the two checks.
        QCOMPARE(ring->property("word").toString(), mt(QStringLiteral("ring.error")));
        QCOMPARE(gWarnings, QStringList());
    }

    void greenRingGrowsOnlyWhenConnectingFinishes() {
        Fixture f;
        // With motion on, the growth takes time, so a value below 1 can be seen before the end is
        // reached.
        f.motion.setEnabled(true);
        QQmlEngine engine;
        const std::unique_ptr<QObject> object =
            createInlineQml(engine, "import QtQuick\nimport Mirvalo\nMRingControl { size: 200; status: 2 }");
        QVERIFY(object);
        QObject* painter = nullptr;
        // The painting item is found by its "grow" property, not by a name. If several direct
        // children had one, the last would be taken.
        for (QQuickItem* child : object->findChildren<QQuickItem*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->metaObject()->indexOfProperty("grow") >= 0) {
                painter = child;
            }
        }
        QVERIFY(painter && painter->metaObject()->indexOfProperty("grow") >= 0);
        // The ring moves only while it is on screen.
        QQuickWindow window;
        window.resize(240, 240);
        qobject_cast<QQuickItem*>(object.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Created while connected: the full ring at once.
        QCOMPARE(painter->property("grow").toReal(), 1.0);
        // Leaving connected: gone at once.
        object->setProperty("status", 0);
        QCOMPARE(painter->property("grow").toReal(), 0.0);
        // Reaching connected: drawn in over 300 ms.
        object->setProperty("status", 1);
        object->setProperty("status", 2);
        // Read straight after the status change, before the event loop runs, so the animation has
        // had no time to finish. The next check then waits for the full ring.
        QVERIFY(painter->property("grow").toReal() < 1.0);
        QTRY_COMPARE(painter->property("grow").toReal(), 1.0);
    }

    // A card with two looks is as tall as the one it shows, plus its padding (a hidden taller
    // look once left an empty lower half), and follows its content when that grows.
    void cardFitsTheLookItShows_data() {
        QTest::addColumn<bool>("tallShown");
        QTest::addColumn<qreal>("height");
        // The 32 is the card's padding above and below together. The hidden look must add nothing:
        // the short one gives 72, not 272.
        QTest::newRow("short look") << false << qreal(40 + 32);
        QTest::newRow("tall look") << true << qreal(200 + 32);
    }
    void cardFitsTheLookItShows() {
        QFETCH(bool, tallShown);
        QFETCH(qreal, height);
        Fixture f;
        QQmlEngine engine;
        const std::unique_ptr<QObject> root = createInlineQml(
            engine,
            QByteArray("import QtQuick\nimport Mirvalo\nWindow { width: 300; height: 400; visible: true\n"
                       "property bool tall: ") +
                (tallShown ? "true" : "false") +
                "\nMCard { objectName: \"card\"; width: 300\n"
                "Rectangle { objectName: \"tall\"; visible: tall; width: 100; height: 200 }\n"
                "Rectangle { objectName: \"short\"; visible: !tall; width: 100; height: 40 } } }");
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window != nullptr);
        auto* card = window->findChild<QQuickItem*>(QStringLiteral("card"));
        QVERIFY(card != nullptr);
        QCOMPARE(card->implicitHeight(), height);
        auto* shown = window->findChild<QQuickItem*>(QLatin1String(tallShown ? "tall" : "short"));
        // Only the visible look grows, and the card is read without waiting, so its height must
        // follow at once: 72 becomes 82 and 232 becomes 242.
        shown->setHeight(shown->height() + 10);
        QCOMPARE(card->implicitHeight(), height + 10);
        QCOMPARE(gWarnings, QStringList());
    }

    void longWordIsShrunkNotWrapped() {
        Fixture f;
        f.lang.setLangName(QStringLiteral("ru"));
        QQmlEngine engine;
        const std::unique_ptr<QObject> object =
            createInlineQml(engine, "import QtQuick\nimport Mirvalo\nMRingControl { size: 120; status: 1 }");
        QVERIFY(object);
        auto* word = object->findChild<QQuickItem*>(QStringLiteral("ringWord"));
        QVERIFY(word);
        // The word may take 60 percent of the ring's size, here 72 pixels, with half a pixel for
        // rounding. The line count below rules out a word that fits only because it was wrapped.
        QVERIFY(word->property("contentWidth").toReal() <= 0.6 * 120 + 0.5);
        QCOMPARE(word->property("lineCount").toInt(), 1);
    }

private:
    using Fixture = QmlUi;
};

MIRVALO_TEST_MAIN(TestComponents)
#include "test_components.moc"
