#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "platform/memory_secret_store.h"
#include "theme/text_styles.h"
#include "ui/app_window.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

namespace {

// What the start-up benchmark (bench/startup_memory_idle.py) asks of a run: the first frame of the
// main shell reported on standard output, then the window hidden and minimised at set times.
struct FrameProbe {
    bool report = false;
    std::optional<int> hideAfterMs;
    std::optional<int> minimizeAfterMs;

    bool wanted() const { return report || hideAfterMs || minimizeAfterMs; }
};

void printLine(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A non-negative number of milliseconds from the option, or none when it is absent; false when it
// is malformed.
bool readMs(const QCommandLineParser& parser, const QCommandLineOption& option, std::optional<int>& out) {
    if (!parser.isSet(option)) {
        return true;
    }
    bool ok = false;
    const int ms = parser.value(option).toInt(&ok);
    if (!ok || ms < 0) {
        return false;
    }
    out = ms;
    return true;
}

QQuickItem* currentPage(QQuickItem* stack) {
    return stack->property("currentItem").value<QQuickItem*>();
}

bool showsMainShell(QQuickItem* stack) {
    const QQuickItem* page = currentPage(stack);
    return page != nullptr && page->objectName() == QLatin1String("mainShellPage");
}

void scheduleAway(QQuickWindow* window, const FrameProbe& probe) {
    if (probe.hideAfterMs) {
        QTimer::singleShot(*probe.hideAfterMs, window, [window] { window->hide(); });
    }
    if (probe.minimizeAfterMs) {
        QTimer::singleShot(*probe.minimizeAfterMs, window, [window] { window->showMinimized(); });
    }
}

// A frame worth reporting. Its condition is read while the scene is synchronised (the GUI thread
// waits then), and it counts once that same frame has been swapped.
struct Milestone {
    QByteArray name;
    std::function<bool()> reached;
    std::atomic<bool> synced{false};
    std::atomic<bool> done{false};
};

// Reports "first-frame <ms since main began>" for the first frame drawn with the main shell as the
// current page, and "shell-in-place <ms>" for the first one after the page's entrance transition.
void watchFirstShellFrame(QQuickWindow* window, QElapsedTimer sinceStart, FrameProbe probe) {
    auto* stack = window->findChild<QQuickItem*>(QStringLiteral("rootStack"));
    if (stack == nullptr) {
        qWarning("first frame: the window has no root stack");
        return;
    }
    auto first = std::make_shared<Milestone>();
    first->name = "first-frame";
    first->reached = [stack] { return showsMainShell(stack); };
    auto inPlace = std::make_shared<Milestone>();
    inPlace->name = "shell-in-place";
    inPlace->reached = [stack] { return showsMainShell(stack) && !stack->property("busy").toBool(); };
    const QList<std::shared_ptr<Milestone>> milestones{first, inPlace};

    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [milestones] {
            for (const std::shared_ptr<Milestone>& m : milestones) {
                if (!m->synced && m->reached()) {
                    m->synced = true;
                }
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, milestones, first, sinceStart, probe] {
            for (const std::shared_ptr<Milestone>& m : milestones) {
                if (!m->synced || m->done.exchange(true)) {
                    continue;
                }
                const qint64 ms = sinceStart.elapsed();
                const bool isFirst = m == first;
                QMetaObject::invokeMethod(
                    window,
                    [window, line = m->name + ' ' + QByteArray::number(ms), isFirst, probe] {
                        if (probe.report) {
                            printLine(line);
                        }
                        if (isFirst) {
                            scheduleAway(window, probe);
                        }
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
    QObject::connect(window, &QWindow::visibilityChanged, window, [](QWindow::Visibility visibility) {
        printLine(QByteArray("visibility ") +
                  QMetaEnum::fromType<QWindow::Visibility>().valueToKey(visibility));
    });
}

// The demo account's session, put where the client looks for it at start.
std::unique_ptr<mirvalo::MemorySecretStore> demoSession(mirvalo::DemoService& service) {
    const QString token = QStringLiteral("demo-start-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    service.tokens.insert(token);
    auto secrets = std::make_unique<mirvalo::MemorySecretStore>();
    secrets->put(mirvalo::SessionStore::kTokenKey, token);
    return secrets;
}

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Mirvalo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Mirvalo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    for (const QString& family : mirvalo::registerMirvaloFonts()) {
        qWarning("Font family %s is missing from the build", qPrintable(family));
    }
    QGuiApplication::setFont(mirvalo::mUiFont(14));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Use a separate settings profile in this INI file."),
                                     QStringLiteral("file"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Run in the demo world: everything on this machine, own profile."));
    const QCommandLineOption signedIn(QStringLiteral("signed-in"),
                                      QStringLiteral("With --demo: start signed in to the demo account."));
    const QCommandLineOption reportFrame(
        QStringLiteral("report-first-frame"),
        QStringLiteral("Print the milliseconds from start to the first frame of the main shell."));
    const QCommandLineOption hideAfter(
        QStringLiteral("hide-after"),
        QStringLiteral("Hide the window this many milliseconds after the main shell's first frame."),
        QStringLiteral("ms"));
    const QCommandLineOption minimizeAfter(
        QStringLiteral("minimize-after"),
        QStringLiteral("Minimise the window this many milliseconds after the main shell's first frame."),
        QStringLiteral("ms"));
    parser.addOptions({profile, demo, signedIn, reportFrame, hideAfter, minimizeAfter});
    parser.process(app);

    FrameProbe probe;
    probe.report = parser.isSet(reportFrame);
    if (!readMs(parser, hideAfter, probe.hideAfterMs) ||
        !readMs(parser, minimizeAfter, probe.minimizeAfterMs)) {
        qCritical("--hide-after and --minimize-after take a number of milliseconds");
        return 1;
    }
    if (parser.isSet(signedIn) && !parser.isSet(demo)) {
        qCritical("--signed-in works only together with --demo");
        return 1;
    }

    std::unique_ptr<mirvalo::DemoWorld> world;
    std::unique_ptr<mirvalo::MemorySecretStore> demoSecrets;
    mirvalo::AppContext::Options options;
    options.settingsFile = parser.value(profile);
    if (parser.isSet(demo)) {
        // The demo world outlives the window that uses it.
        world = std::make_unique<mirvalo::DemoWorld>();
        if (!world->start()) {
            qCritical("demo: the local service could not open a port on 127.0.0.1");
            return 1;
        }
        QString settingsFile = options.settingsFile;
        if (settingsFile.isEmpty()) {
            settingsFile = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/demo/settings.ini");
        }
        options = mirvalo::demoOptions(*world, settingsFile);
        if (parser.isSet(signedIn)) {
            demoSecrets = demoSession(world->service);
            options.secrets = demoSecrets.get();
        }
        qInfo("demo: service on %s; sign in as %s", qPrintable(world->service.origin()),
              qPrintable(mirvalo::DemoService::kEmail));
    }
    mirvalo::AppWindow window(std::move(options));
    if (!window.load()) {
        return 1;
    }
    if (probe.wanted()) {
        watchFirstShellFrame(window.window(), sinceStart, probe);
    }
    return QGuiApplication::exec();
}
