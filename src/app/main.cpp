#include "app/startup_probe.h"
#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "platform/memory_secret_store.h"
#include "theme/text_styles.h"
#include "ui/app_window.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>

#include <memory>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

namespace {

// The demo account's session, put where the client looks for it at start.
std::unique_ptr<mirvalo::MemorySecretStore> demoSession(mirvalo::DemoService& service) {
    const QString token = service.openSession();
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

    mirvalo::FrameProbe probe;
    probe.report = parser.isSet(reportFrame);
    if (!mirvalo::readMs(parser, hideAfter, probe.hideAfterMs) ||
        !mirvalo::readMs(parser, minimizeAfter, probe.minimizeAfterMs)) {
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
        qInfo("demo: service on %s; sign in as %s; letters at %s/mailbox",
              qPrintable(world->service.origin()), qPrintable(mirvalo::DemoService::kEmail),
              qPrintable(world->service.origin()));
    }
    mirvalo::AppWindow window(std::move(options));
    if (!window.load()) {
        return 1;
    }
    if (probe.wanted()) {
        mirvalo::watchFirstShellFrame(window.window(), sinceStart, probe);
    }
    return QGuiApplication::exec();
}
