/*
 * Starts the client, runs its event loop and gives back the exit code. The command line is parsed
 * once before any application object exists, to settle whether another client already owns this
 * account and profile; a second start only notifies that owner and ends. Otherwise the start goes
 * on to make the application, load the fonts and the QML engine, let the hook adjust the options
 * and build the window. Locals are destroyed in reverse order, so their order of declaration
 * decides what outlives what.
 */
#include "app/client_start.h"

#include "app/desktop_shot.h"
#include "app/startup_probe.h"
#include "platform/protected_folder.h"
#include "platform/signal_wait.h"
#include "theme/text_styles.h"
#include "ui/app_window.h"
#include "ui/screens/connection_services.h"
#include "winshell/single_instance.h"
#include "winshell/tray_runner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>

// Refers to the statically linked QML plugin: without a reference the linker may leave it out, and
// its QML types would not be found.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

namespace mirvalo {

namespace {

// The account the client runs for, as the system names it.
QString accountName() {
    const QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    const QString domain = qEnvironmentVariable("USERDOMAIN");
    return domain.isEmpty() ? user : domain + QLatin1Char('\\') + user;
}

// The lock and its channel where only administrators can create them: the protected folder.
InstancePlace productPlace(const QCommandLineParser& parser, const QCommandLineOption& profile) {
    InstancePlace place;
    // On failure the folder stays empty, which runClient takes as a start without the lock, and
    // `why` holds the reason for its warning.
    place.folder = protectedFolder(&place.why).value_or(QString());
    // The absolute path gives a file the same key whatever folder the client is started from:
    // `--profile a.ini` in /home/u matches `--profile /home/u/a.ini`. Links are not resolved, so
    // two links to one file count as two profiles.
    if (parser.isSet(profile)) {
        place.profileKey = QFileInfo(parser.value(profile)).absoluteFilePath();
    }
    return place;
}

} // namespace

int runClient(int argc, char* argv[], const StartHook& hook) {
    // Started first, so that the reported first-frame time includes the work below.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCoreApplication::setApplicationName(QStringLiteral("Mirvalo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Mirvalo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Use a separate settings profile in this INI file."),
                                     QStringLiteral("file"));
    const QCommandLineOption minimized(QStringLiteral("minimized"),
                                       QStringLiteral("Start in the tray (minimised when there is none)."));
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
    const QCommandLineOption openDetailsAfter(
        QStringLiteral("open-details-after"),
        QStringLiteral(
            "Open the connection details this many milliseconds after the main shell's first frame."),
        QStringLiteral("ms"));
    const QCommandLineOption desktopShot(
        QStringLiteral("desktop-shot"),
        QStringLiteral("Save the screen with the tray icon and its open menu to this file, then quit."),
        QStringLiteral("file"));
    parser.addOptions(
        {profile, minimized, reportFrame, hideAfter, minimizeAfter, openDetailsAfter, desktopShot});
    // Added before parsing, because an option the parser does not know makes parse() fail.
    parser.addOptions(hook.options);

    // Before all else: one client per account and settings profile. A second start wakes the first
    // and ends without a window or an engine of its own.
    QStringList arguments;
    // Taken from argv because QCoreApplication::arguments() needs an application object, and none
    // exists yet.
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // parse() reports trouble by its result and neither prints nor exits. A bad line or --help
    // therefore skips the lock and goes on to process() below, which prints the message and ends
    // the process.
    const bool understood = parser.parse(arguments);
    // Declared ahead of the application and the window, so it is destroyed after both.
    std::unique_ptr<SingleInstance> instance;
    if (understood && !parser.isSet(QStringLiteral("help"))) {
        const InstancePlace place =
            hook.instancePlace ? hook.instancePlace(parser) : productPlace(parser, profile);
        if (place.folder.isEmpty() || !QDir().mkpath(place.folder)) {
            qWarning("single instance: no protected folder (%s); starting without one",
                     qPrintable(place.why));
        } else {
            instance = std::make_unique<SingleInstance>(
                place.folder, SingleInstance::keyFor(accountName(), place.profileKey));
            if (!instance->tryOwn()) {
                // Reaching the owner needs no GUI, so a core application is enough here. A start
                // with --minimized passes false, and the result of notifyOwner becomes this
                // process's exit code.
                QCoreApplication second(argc, argv);
                return instance->notifyOwner(!parser.isSet(minimized), std::chrono::milliseconds(2000));
            }
        }
    }

    QApplication app(argc, argv);
    // Coroutines of objects that went with the window end before the application does.
    const PendingWaitsEnd pendingWaitsEnd;
    // The window goes to the tray, not away: only "quit" ends the client.
    QApplication::setQuitOnLastWindowClosed(false);
    // The style must be chosen before QML that imports Qt Quick Controls is loaded, so this stays
    // ahead of preloadEngine().
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The window's types load on the engine's thread while the rest starts here.
    std::unique_ptr<QQmlApplicationEngine> engine = AppWindow::preloadEngine();
    for (const QString& family : registerMirvaloFonts()) {
        qWarning("Font family %s is missing from the build", qPrintable(family));
    }
    QGuiApplication::setFont(mUiFont(14));
    parser.process(app);
    if (instance) {
        instance->listen();
    }

    FrameProbe probe;
    probe.report = parser.isSet(reportFrame);
    // Checked before the hook and the window, so a malformed number ends the start with 1 before
    // either is involved.
    if (!readMs(parser, hideAfter, probe.hideAfterMs) ||
        !readMs(parser, minimizeAfter, probe.minimizeAfterMs) ||
        !readMs(parser, openDetailsAfter, probe.detailsAfterMs)) {
        qCritical("--hide-after, --minimize-after and --open-details-after take a number of milliseconds");
        return 1;
    }

    AppContext::Options options;
    // The value is empty when --profile is absent, which selects the user's own profile. The hook
    // may still replace it.
    options.settingsFile = parser.value(profile);
    // Declared before the window, so this holder of `keep` is destroyed after it.
    StartHook::Prepared prepared;
    if (hook.prepare) {
        prepared = hook.prepare(parser, options);
        // Tests for presence, not for value: an exit code of 0 ends the start too.
        if (prepared.exitCode) {
            return *prepared.exitCode;
        }
    }
    // Both arguments are moved in, so `options` and `engine` must not be used below.
    AppWindow window(std::move(options), std::move(engine));
    window.setStartInTray(parser.isSet(minimized));
    if (!window.load()) {
        return 1;
    }
    if (instance) {
        // A second start opens the window as the tray icon does.
        instance->onShow = [&window] {
            // The runner is looked up at each wake, and while there is none the wake opens
            // nothing.
            if (TrayRunner* runner = window.runner()) {
                runner->openWindow();
            }
        };
    }
    probe.openDetails = [&window] { window.connection().requestDetails(); };
    if (probe.wanted()) {
        watchFirstShellFrame(window.window(), sinceStart, probe);
    }
    if (parser.isSet(desktopShot)) {
        takeDesktopShot(window, parser.value(desktopShot));
    }
    // Returns the code given to exit(), such as the one passed by the updater's default quit hook.
    return QApplication::exec();
}

} // namespace mirvalo
