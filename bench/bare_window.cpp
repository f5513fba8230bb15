// The yardstick of bench/startup_memory_idle.py: a bare Qt Quick window with one button, in the
// Basic style, taking the same reporting options as the client (--report-first-frame,
// --hide-after <ms>, --minimize-after <ms>; the times count from the first frame).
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

const char kWindow[] = "import QtQuick\n"
                       "import QtQuick.Controls\n"
                       "ApplicationWindow {\n"
                       "    width: 420\n"
                       "    height: 760\n"
                       "    visible: true\n"
                       "    Button { anchors.centerIn: parent; text: \"Button\" }\n"
                       "}\n";

void printLine(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int msOption(const QCommandLineParser& parser, const QCommandLineOption& option) {
    bool ok = false;
    const int ms = parser.value(option).toInt(&ok);
    return parser.isSet(option) && ok ? ms : -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCommandLineParser parser;
    const QCommandLineOption report(QStringLiteral("report-first-frame"));
    const QCommandLineOption hideAfter(QStringLiteral("hide-after"), QString(), QStringLiteral("ms"));
    const QCommandLineOption minimizeAfter(QStringLiteral("minimize-after"), QString(), QStringLiteral("ms"));
    parser.addOptions({report, hideAfter, minimizeAfter});
    parser.process(app);
    const bool reportFrame = parser.isSet(report);
    const int hideMs = msOption(parser, hideAfter);
    const int minimizeMs = msOption(parser, minimizeAfter);

    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(kWindow));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) {
        return 1;
    }
    auto reported = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [=] {
            if (reported->exchange(true)) {
                return;
            }
            const qint64 ms = sinceStart.elapsed();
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
    QObject::connect(window, &QWindow::visibilityChanged, window, [](QWindow::Visibility visibility) {
        printLine(QByteArray("visibility ") +
                  QMetaEnum::fromType<QWindow::Visibility>().valueToKey(visibility));
    });
    return QGuiApplication::exec();
}
