#include "app/desktop_shot.h"
#include "app/startup_probe.h"
#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "demo/demo_world_link.h"
#include "mcore/mcore_adapter_state.h"
#include "platform/memory_secret_store.h"
#include "platform/protected_folder.h"
#include "platform/signal_wait.h"
#include "theme/text_styles.h"
#include "ui/app_window.h"
#include "winshell/single_instance.h"
#include "winshell/tray_runner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>

#include <memory>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

namespace {

// The demo account's session, put where the client looks for it at start.
std::unique_ptr<mirvalo::MemorySecretStore> demoSession(const QString& token) {
    auto secrets = std::make_unique<mirvalo::MemorySecretStore>();
    secrets->put(mirvalo::SessionStore::kTokenKey, token);
    return secrets;
}

QString demoSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/demo/settings.ini");
}

// The account the client runs for, as the system names it.
QString accountName() {
    const QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    const QString domain = qEnvironmentVariable("USERDOMAIN");
    return domain.isEmpty() ? user : domain + QLatin1Char('\\') + user;
}

} // namespace

int main(int argc, char* argv[]) {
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
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Run in the demo world: everything on this machine, own profile."));
    const QCommandLineOption signedIn(QStringLiteral("signed-in"),
                                      QStringLiteral("With --demo: start signed in to the demo account."));
    const QCommandLineOption controlled(
        QStringLiteral("controlled"),
        QStringLiteral("With --demo: this computer is under parental control, closed by its schedule now."));
    const QCommandLineOption coreDelay(
        QStringLiteral("core-delay"),
        QStringLiteral(
            "With --demo: the stand-in core takes this many milliseconds over each start and stop."),
        QStringLiteral("ms"));
    const QCommandLineOption update(
        QStringLiteral("update"),
        QStringLiteral("With --demo: the release feed offers an optional, mandatory or broken (signed by "
                       "another publisher) update, or none."),
        QStringLiteral("optional|mandatory|broken|none"));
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
    const QCommandLineOption desktopShot(
        QStringLiteral("desktop-shot"),
        QStringLiteral("Save the screen with the tray icon and its open menu to this file, then quit."),
        QStringLiteral("file"));
    const QCommandLineOption household(
        QStringLiteral("household"),
        QStringLiteral("With --demo: how the demo's Tavrin is found: mdns (default), sweep, old or none."),
        QStringLiteral("mode"), QStringLiteral("mdns"));
    const QCommandLineOption outsideWorld(
        QStringLiteral("demo-world"),
        QStringLiteral("With --demo: the demo world's service, probes and household run in another process "
                       "(demo_world_server), which described them in this file; the simulated machine and "
                       "the core stay here."),
        QStringLiteral("file"));
    parser.addOptions({profile, demo, signedIn, controlled, coreDelay, minimized, reportFrame, hideAfter,
                       minimizeAfter, desktopShot, household, update, outsideWorld});

    // Before all else: one client per account and settings profile. A second start wakes the first
    // and ends without a window or an engine of its own.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const bool understood = parser.parse(arguments);
    std::unique_ptr<mirvalo::SingleInstance> instance;
    if (understood && !parser.isSet(QStringLiteral("help"))) {
        QString profileKey = parser.value(profile);
        if (parser.isSet(demo) && profileKey.isEmpty()) {
            profileKey = demoSettingsFile();
        }
        if (!profileKey.isEmpty()) {
            profileKey = QFileInfo(profileKey).absoluteFilePath();
        }
        if (parser.isSet(demo)) {
            profileKey.prepend(QStringLiteral("demo:"));
        }
        // The lock and its channel where only administrators can create them: the protected folder
        // (the demo's: its simulated machine's).
        QString why;
        const QString folder = parser.isSet(demo)
                                   ? mirvalo::demoMachineFolder(parser.isSet(profile) ? parser.value(profile)
                                                                                      : demoSettingsFile())
                                   : mirvalo::protectedFolder(&why).value_or(QString());
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            qWarning("single instance: no protected folder (%s); starting without one", qPrintable(why));
        } else {
            instance = std::make_unique<mirvalo::SingleInstance>(
                folder, mirvalo::SingleInstance::keyFor(accountName(), profileKey));
            if (!instance->tryOwn()) {
                QCoreApplication second(argc, argv);
                return instance->notifyOwner(!parser.isSet(minimized), std::chrono::milliseconds(2000));
            }
        }
    }

    QApplication app(argc, argv);
    // Coroutines of objects that went with the window end before the application does.
    const mirvalo::PendingWaitsEnd pendingWaitsEnd;
    // The window goes to the tray, not away: only "quit" ends the client.
    QApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The window's types load on the engine's thread while the rest starts here.
    std::unique_ptr<QQmlApplicationEngine> engine = mirvalo::AppWindow::preloadEngine();
    for (const QString& family : mirvalo::registerMirvaloFonts()) {
        qWarning("Font family %s is missing from the build", qPrintable(family));
    }
    QGuiApplication::setFont(mirvalo::mUiFont(14));
    parser.process(app);
    if (instance) {
        instance->listen();
    }

    mirvalo::FrameProbe probe;
    probe.report = parser.isSet(reportFrame);
    if (!mirvalo::readMs(parser, hideAfter, probe.hideAfterMs) ||
        !mirvalo::readMs(parser, minimizeAfter, probe.minimizeAfterMs)) {
        qCritical("--hide-after and --minimize-after take a number of milliseconds");
        return 1;
    }
    if ((parser.isSet(signedIn) || parser.isSet(controlled)) && !parser.isSet(demo)) {
        qCritical("--signed-in and --controlled work only together with --demo");
        return 1;
    }
    std::optional<int> coreDelayMs;
    if (!mirvalo::readMs(parser, coreDelay, coreDelayMs)) {
        qCritical("--core-delay takes a number of milliseconds");
        return 1;
    }
    if (coreDelayMs && !parser.isSet(demo)) {
        qCritical("--core-delay works only together with --demo");
        return 1;
    }
    if (parser.isSet(household) && !parser.isSet(demo)) {
        qCritical("--household works only together with --demo");
        return 1;
    }
    const std::optional<mirvalo::DemoHousehold::Mode> householdMode =
        mirvalo::DemoHousehold::modeFromName(parser.value(household));
    if (!householdMode) {
        qCritical("--household takes mdns, sweep, old or none");
        return 1;
    }

    const std::optional<mirvalo::DemoReleases::Mode> updateMode =
        mirvalo::DemoReleases::modeFrom(parser.isSet(update) ? parser.value(update) : QStringLiteral("none"));
    if (!updateMode) {
        qCritical("--update takes optional, mandatory, broken or none");
        return 1;
    }
    if (parser.isSet(update) && !parser.isSet(demo)) {
        qCritical("--update works only together with --demo");
        return 1;
    }

    std::optional<mirvalo::DemoWorldLink> link;
    if (parser.isSet(outsideWorld)) {
        if (!parser.isSet(demo) || parser.isSet(controlled) || parser.isSet(update) ||
            parser.isSet(household)) {
            qCritical("--demo-world works only together with --demo; --controlled, --update and --household "
                      "are then the demo world's own options");
            return 1;
        }
        QString why;
        link = mirvalo::DemoWorldLink::readFile(parser.value(outsideWorld), &why);
        if (!link) {
            qCritical("demo: %s is not a demo world's description (%s)",
                      qPrintable(parser.value(outsideWorld)), qPrintable(why));
            return 1;
        }
        if (parser.isSet(signedIn) && link->sessionToken.isEmpty()) {
            qCritical(
                "demo: --signed-in needs a demo world that opened a session (demo_world_server --signed-in)");
            return 1;
        }
    }

    std::unique_ptr<mirvalo::DemoWorld> world;
    std::unique_ptr<mirvalo::MemorySecretStore> demoSecrets;
    mirvalo::AppContext::Options options;
    options.settingsFile = parser.value(profile);
    if (parser.isSet(demo)) {
        // The demo world outlives the window that uses it.
        world = std::make_unique<mirvalo::DemoWorld>(QStringLiteral("mcore"), *householdMode);
        if (!link && !world->start()) {
            qCritical("demo: the local service or the household could not open a port on loopback");
            return 1;
        }
        QString settingsFile = options.settingsFile;
        if (settingsFile.isEmpty()) {
            settingsFile = demoSettingsFile();
        }
        options = mirvalo::demoOptions(*world, settingsFile, link ? *link : world->link());
        // The simulated machine outlives the demo's process, as a real one does: a demo ended by
        // kill -9 while connected is found as it was left at the next start.
        const QString machineFile = QDir(options.protectedDir).filePath(QStringLiteral("windows-host.json"));
        if (const std::optional<QString> why = world->host.keepStateIn(machineFile))
            qWarning("demo: the simulated machine starts afresh (%s)", qPrintable(*why));
        if (coreDelayMs && !mirvalo::setStandinDelay(*coreDelayMs)) {
            qCritical("demo: the stand-in core library was not found");
            return 1;
        }
        world->service.setControlled(parser.isSet(controlled));
        world->service.releases.setMode(*updateMode);
        if (parser.isSet(signedIn)) {
            demoSecrets = demoSession(link ? link->sessionToken : world->service.openSession());
            options.secrets = demoSecrets.get();
        }
        if (link) {
            qInfo("demo: the demo world's service is on %s, in another process",
                  qPrintable(link->endpoints.apiBases[0]));
        } else {
            qInfo("demo: service on %s; sign in as %s; letters at %s/mailbox",
                  qPrintable(world->service.origin()), qPrintable(mirvalo::DemoService::kEmail),
                  qPrintable(world->service.origin()));
        }
    }
    mirvalo::AppWindow window(std::move(options), std::move(engine));
    window.setStartInTray(parser.isSet(minimized));
    if (!window.load()) {
        return 1;
    }
    if (instance) {
        // A second start opens the window as the tray icon does.
        instance->onShow = [&window] {
            if (mirvalo::TrayRunner* runner = window.runner()) {
                runner->openWindow();
            }
        };
    }
    if (probe.wanted()) {
        mirvalo::watchFirstShellFrame(window.window(), sinceStart, probe);
    }
    if (parser.isSet(desktopShot)) {
        mirvalo::takeDesktopShot(window, parser.value(desktopShot));
    }
    return QApplication::exec();
}
