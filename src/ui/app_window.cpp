#include "ui/app_window.h"

#include "app/open_link.h"
#include "demo/demo_world.h"
#include "ui/qml_singletons.h"
#include "ui/signin/signin_services.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace mirvalo {

AppWindow::AppWindow(AppContext::Options options)
    : _context(std::make_unique<AppContext>(std::move(options))) {
    // Start-up order: the theme, then the language, then the engine, then the window.
    _context->theme().load();
    _context->lang().load();
    installQmlSingletons(_context->texts(), _context->colors(), _context->theme(), _context->motion());

    const Platform platform = _context->platform();
    AppContext* context = _context.get();
    _signIn = std::make_unique<SignInServices>(
        _context->api(), _context->vpn(), _context->refInvite(), platform.clock, platform.timing,
        [context](const QString& link) { return openExternal(link, context->links()); });
    _engine = std::make_unique<QQmlApplicationEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

// The engine goes first: its objects hold the services and the context.
AppWindow::~AppWindow() {
    _engine.reset();
}

bool AppWindow::load() {
    _engine->setInitialProperties(
        {{QStringLiteral("root"), QVariant::fromValue(&_context->root())},
         {QStringLiteral("signIn"), QVariant::fromValue(_signIn.get())},
         {QStringLiteral("vpn"), QVariant::fromValue(static_cast<QObject*>(&_context->vpn()))}});
    _engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Mirvalo/Main.qml")));
    if (window() == nullptr) {
        return false;
    }
    _context->root().initState();
    return true;
}

QQuickWindow* AppWindow::window() const {
    const QList<QObject*> roots = _engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
}

AppContext::Options demoOptions(DemoWorld& world, QString settingsFile) {
    AppContext::Options options;
    options.settingsFile = std::move(settingsFile);
    // The demo never touches the user's own keychain or network.
    options.memorySecrets = true;
    options.endpoints = world.endpoints();
    options.commands = &world.host;
    // The development stand-in, found on the library path that scripts/demo and the tests set.
    options.coreLibrary = world.coreLibrary;
    options.paymentLinks = PaymentLinks{world.service.paymentPage(QStringLiteral("basic")),
                                        world.service.paymentPage(QStringLiteral("standard")),
                                        world.service.paymentPage(QStringLiteral("family"))};
    return options;
}

} // namespace mirvalo
