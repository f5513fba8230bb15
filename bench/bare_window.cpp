// The yardstick of bench/startup_memory_idle.py: a bare Qt Quick window with one button, in the
// Basic style, taking the same reporting options as the client (--report-first-frame,
// --hide-after <ms>, --minimize-after <ms>; the times count from the first frame).
// With --animated <picture>, the yardstick of the connected client instead: the picture (the home
// screen) fills the window, and over its ring one outline swells and fades and one dot turns, both
// plain Qt Quick items on the ring's 2.8 s loop. --ring <x,y,side> places the ring (default: the
// tall home screen's, 210,172,220).
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Loads one of two inline QML scenes into a QML engine and writes to stdout when its first frame
// was swapped and how the window's visibility changes afterwards. The command line picks the scene
// and sets optional delays. The first swap reads a clock started at the top of main, then passes
// the rest of the work to the window's own thread, which prints the time and starts the hide and
// minimize timers.
const char kWindow[] = "import QtQuick\n"
                       "import QtQuick.Controls\n"
                       "ApplicationWindow {\n"
                       "    width: 420\n"
                       "    height: 760\n"
                       "    visible: true\n"
                       "    Button { anchors.centerIn: parent; text: \"Button\" }\n"
                       "}\n";

// The outline and the dot follow the ring's loop: the outline grows by 22 % and fades from 45 %.
const char kAnimated[] =
    "import QtQuick\n"
    "Window {\n"
    "    id: root\n"
    "    property url picture\n"
    "    property real ringX: 210\n"
    "    property real ringY: 172\n"
    "    property real ringSide: 220\n"
    "    readonly property real radius: 0.44 * ringSide\n"
    "    width: 420\n"
    "    height: 760\n"
    "    visible: true\n"
    "    color: \"#000000\"\n"
    "    Image { anchors.fill: parent; source: root.picture; fillMode: Image.Stretch }\n"
    "    Rectangle {\n"
    "        id: outline\n"
    "        x: root.ringX - root.radius; y: root.ringY - root.radius\n"
    "        width: 2 * root.radius; height: width; radius: width / 2\n"
    "        color: \"transparent\"; border.width: 1.5; border.color: \"#D4A94A\"\n"
    "        antialiasing: true\n"
    "    }\n"
    "    Item {\n"
    "        id: turn\n"
    "        x: root.ringX - root.radius; y: root.ringY - root.radius\n"
    "        width: 2 * root.radius; height: width\n"
    "        Rectangle {\n"
    "            x: parent.width / 2 - 4.5; y: -4.5; width: 9; height: 9; radius: 4.5\n"
    "            color: \"#D4A94A\"; antialiasing: true\n"
    "        }\n"
    "    }\n"
    "    ParallelAnimation {\n"
    "        running: true; loops: Animation.Infinite\n"
    "        NumberAnimation { target: outline; property: \"scale\"; from: 1; to: 1.22; duration: 2800 }\n"
    "        NumberAnimation { target: outline; property: \"opacity\"; from: 0.45; to: 0; duration: 2800 }\n"
    "        NumberAnimation { target: turn; property: \"rotation\"; from: 0; to: 360; duration: 2800 }\n"
    "    }\n"
    "}\n";

// The flush matters when stdout is a pipe: the C library then buffers in blocks, and a reader
// waiting for the line would not see it until much later.
void printLine(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Gives -1 when the option is absent or its text is not an integer. Zero is a valid delay, so
// callers test for >= 0: "--hide-after 0" hides on a following event-loop pass, while
// "--hide-after abc" starts no timer.
int msOption(const QCommandLineParser& parser, const QCommandLineOption& option) {
    bool ok = false;
    const int ms = parser.value(option).toInt(&ok);
    return parser.isSet(option) && ok ? ms : -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    // Started before the application object exists, so the reported time includes Qt's own
    // initialization.
    sinceStart.start();
    QGuiApplication app(argc, argv);
    // The style has to be chosen before QML that imports QtQuick.Controls is loaded; a later call
    // has no effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCommandLineParser parser;
    const QCommandLineOption report(QStringLiteral("report-first-frame"));
    const QCommandLineOption hideAfter(QStringLiteral("hide-after"), QString(), QStringLiteral("ms"));
    const QCommandLineOption minimizeAfter(QStringLiteral("minimize-after"), QString(), QStringLiteral("ms"));
    const QCommandLineOption animated(QStringLiteral("animated"), QString(), QStringLiteral("picture"));
    const QCommandLineOption ring(QStringLiteral("ring"), QString(), QStringLiteral("x,y,side"));
    parser.addOptions({report, hideAfter, minimizeAfter, animated, ring});
    parser.process(app);
    const bool reportFrame = parser.isSet(report);
    const int hideMs = msOption(parser, hideAfter);
    const int minimizeMs = msOption(parser, minimizeAfter);

    QQmlApplicationEngine engine;
    if (parser.isSet(animated)) {
        // The keys must match the properties declared on the root of kAnimated.
        QVariantMap initial{{QStringLiteral("picture"), QUrl::fromLocalFile(parser.value(animated))}};
        // Without --ring the value is empty and splits into one part, so the QML defaults stay.
        // With "210,172,220" the radius is 0.44 * 220 = 96.8, which puts the outline's left edge
        // at 113.2 and its top at 75.2.
        const QStringList place = parser.value(ring).split(QLatin1Char(','));
        if (place.size() == 3) {
            initial.insert(QStringLiteral("ringX"), place[0].toDouble());
            initial.insert(QStringLiteral("ringY"), place[1].toDouble());
            initial.insert(QStringLiteral("ringSide"), place[2].toDouble());
        }
        // Must come before loadData, which creates the root object with these values.
        engine.setInitialProperties(initial);
        engine.loadData(QByteArray(kAnimated));
    } else {
        engine.loadData(QByteArray(kWindow));
    }
    // A scene that fails to load leaves no root object, and the program ends with code 1.
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) {
        return 1;
    }
    // The lambda below captures by value, and an atomic cannot be copied, so the flag is held
    // through a shared pointer.
    auto reported = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [=] {
            // exchange returns the previous value, so just the first swap gets past this test.
            if (reported->exchange(true)) {
                return;
            }
            // Read at the swap itself, so time spent waiting in the window thread's event queue is
            // not added.
            const qint64 ms = sinceStart.elapsed();
            // With the threaded render loop, frameSwapped arrives on the render thread because of
            // the direct connection. Timers and window calls belong to the window's thread, hence
            // the queued call.
            QMetaObject::invokeMethod(
                window,
                [=] {
                    if (reportFrame) {
                        printLine("first-frame " + QByteArray::number(ms));
                    }
                    if (hideMs >= 0) {
                        QTimer::singleShot(hideMs, window, [window] { window->hide(); });
                    }
                    if (minimizeMs >= 0) {
                        QTimer::singleShot(minimizeMs, window, [window] { window->showMinimized(); });
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // Connected after the load, so visibility changes made while the scene loads are not printed.
    // Hiding the window later prints "visibility Hidden".
    QObject::connect(window, &QWindow::visibilityChanged, window, [](QWindow::Visibility visibility) {
        printLine(QByteArray("visibility ") +
                  QMetaEnum::fromType<QWindow::Visibility>().valueToKey(visibility));
    });
    return QGuiApplication::exec();
}
