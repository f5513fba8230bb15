#include "app/app_context.h"
#include "app/open_link.h"
#include "demo/demo_world.h"
#include "theme/text_styles.h"
#include "ui/qml_singletons.h"
#include "ui/signin/signin_services.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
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

    mirvalo::AppContext::Options options;
    options.settingsFile = parser.value(profile);
    if (parser.isSet(demo)) {
        // The demo never touches the user's own settings, keychain or network.
        if (options.settingsFile.isEmpty()) {
            options.settingsFile = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                   QStringLiteral("/demo/settings.ini");
        }
        options.memorySecrets = true;
    }
    // The demo world outlives the context that uses it.
    std::unique_ptr<mirvalo::DemoWorld> world;
    if (parser.isSet(demo)) {
        world = std::make_unique<mirvalo::DemoWorld>();
        if (!world->start()) {
            qCritical("demo: the local service could not open a port on 127.0.0.1");
            return 1;
        }
        options.endpoints = world->endpoints();
        options.commands = &world->host;
        options.paymentLinks = mirvalo::PaymentLinks{world->service.paymentPage(QStringLiteral("basic")),
                                                     world->service.paymentPage(QStringLiteral("standard")),
                                                     world->service.paymentPage(QStringLiteral("family"))};
        qInfo("demo: service on %s; sign in as %s", qPrintable(world->service.origin()),
              qPrintable(mirvalo::DemoService::kEmail));
    }
    mirvalo::AppContext context(options);
    // Start-up order: the theme, then the language, then the engine, then the window.
    context.theme().load();
    context.lang().load();
    mirvalo::installQmlSingletons(context.texts(), context.colors(), context.theme(), context.motion());

    const mirvalo::Platform platform = context.platform();
    mirvalo::SignInServices signIn(
        context.api(), context.vpn(), context.refInvite(), platform.clock, platform.timing,
        [&context](const QString& link) { return mirvalo::openExternal(link, context.links()); });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties(
        {{QStringLiteral("root"), QVariant::fromValue(&context.root())},
         {QStringLiteral("signIn"), QVariant::fromValue(&signIn)},
         {QStringLiteral("vpn"), QVariant::fromValue(static_cast<QObject*>(&context.vpn()))}});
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
