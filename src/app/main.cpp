#include "demo/demo_world.h"
#include "theme/text_styles.h"
#include "ui/app_window.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

int main(int argc, char* argv[]) {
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
    parser.addOptions({profile, demo});
    parser.process(app);

    std::unique_ptr<mirvalo::DemoWorld> world;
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
        qInfo("demo: service on %s; sign in as %s", qPrintable(world->service.origin()),
              qPrintable(mirvalo::DemoService::kEmail));
    }
    mirvalo::AppWindow window(std::move(options));
    if (!window.load()) {
        return 1;
    }
    return QGuiApplication::exec();
}
