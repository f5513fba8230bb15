#include "app/app_context.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Mirvalo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Mirvalo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Use a separate settings profile in this INI file."),
                                     QStringLiteral("file"));
    parser.addOption(profile);
    parser.process(app);

    mirvalo::AppContext::Options options;
    options.settingsFile = parser.value(profile);
    mirvalo::AppContext context(options);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("root"), QVariant::fromValue(&context.root())}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [](QObject* object, const QUrl&) {
            if (object == nullptr) {
                QCoreApplication::exit(1);
            }
        },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Mirvalo/Main.qml")));
    context.root().initState();
    return QGuiApplication::exec();
}
