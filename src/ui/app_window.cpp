#include "ui/app_window.h"

#include "app/connection_notices.h"
#include "app/open_link.h"
#include "household/tavrin_probe.h"
#include "ui/qml_singletons.h"
#include "ui/screens/account_services.h"
#include "ui/screens/connection_services.h"
#include "ui/screens/household_services.h"
#include "ui/screens/support_services.h"
#include "ui/signin/signin_services.h"
#include "ui/window_placement.h"
#include "winshell/qt_tray_icon.h"
#include "winshell/tray_runner.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>

namespace mirvalo {

namespace {
const QString kMainQml = QStringLiteral("qrc:/qt/qml/Mirvalo/Main.qml");
const QString kImportPath = QStringLiteral("qrc:/qt/qml");
} // namespace

std::unique_ptr<QQmlApplicationEngine> AppWindow::preloadEngine() {
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(kImportPath);
    // load() later waits for what is still loading; the component lives as long as the engine.
    new QQmlComponent(engine.get(), QUrl(kMainQml), QQmlComponent::Asynchronous, engine.get());
    return engine;
}

AppWindow::AppWindow(AppContext::Options options)
    : AppWindow(std::move(options), nullptr) {}

AppWindow::AppWindow(AppContext::Options options, std::unique_ptr<QQmlApplicationEngine> engine)
    : _context(std::make_unique<AppContext>(options))
    , _engine(std::move(engine)) {
    // Start-up order: the theme, then the language, then the engine, then the window.
    _context->theme().load();
    _context->lang().load();
    installQmlSingletons(_context->texts(), _context->colors(), _context->theme(), _context->motion());

    const Platform platform = _context->platform();
    AppContext* context = _context.get();
    _signIn = std::make_unique<SignInServices>(
        _context->api(), _context->vpn(), _context->refInvite(), platform.clock, platform.timing,
        [context](const QString& link) { return openExternal(link, context->links()); });
    if (!options.signInBotLink.isEmpty())
        _signIn->botLink = options.signInBotLink;
    _signIn->clipboard = &_context->clipboard();
    _support = std::make_unique<SupportServices>(SupportServices::Deps{
        _context->api(), _context->supportQueue(), _context->faq(), _context->lang(), _context->links(),
        platform.system, platform.clock, &_context->diag(), platform.endpoints.supportBotLink,
        platform.endpoints.supportEmail, &_context->clipboard()});
    _household = std::make_unique<HouseholdServices>(
        _context->api(),
        std::make_unique<TavrinProbe>(platform.endpoints, platform.timing, _context->interfaces()),
        platform.clock, platform.timing,
        [context](const QString& link) { return openExternal(link, context->links()); },
        // The device's own cabinet: plain http on the local network, checked by HouseholdServices.
        [context](const QUrl& page) { return context->links().launch(page); });
    _account = std::make_unique<AccountServices>(AccountServices::Deps{
        _context->api(), _context->deviceNotice(), _context->parental(), platform.settings, platform.clock,
        platform.timing, _context->links(), _context->clipboard(), _context->lang(), _context->autostart(),
        _context->closeMode()});
    // The connection's story is kept from the start, and told in the tray as it happens.
    _connection = std::make_unique<ConnectionServices>(_context->vpn(), _context->clipboard(), platform.clock,
                                                       platform.timing);
    // Through the root's window shell: the tray's balloon, and its menu's "Connection details".
    WindowShellState* tray = _context->root().windowShell();
    _notices = std::make_unique<ConnectionNotices>(platform.settings, platform.timing,
                                                   [tray](const QString& title, const QString& text) {
                                                       if (tray) {
                                                           tray->showMessage(title, text);
                                                       }
                                                   });
    if (tray) {
        QPointer<ConnectionServices> connection(_connection.get());
        tray->setDetailsHandler([connection] {
            if (connection) {
                connection->requestDetails();
            }
        });
    }
    QObject::connect(&_context->vpn(), &VpnController::connectionEvent, _notices.get(),
                     &ConnectionNotices::onEvent);
    if (!_engine) {
        _engine = std::make_unique<QQmlApplicationEngine>();
        _engine->addImportPath(kImportPath);
    }
}

// The runner and the engine go first: the runner watches the window, and the engine's objects hold
// the services and the context.
AppWindow::~AppWindow() {
    _placement.reset();
    _runner.reset();
    _engine.reset();
}

bool AppWindow::load() {
    QVariantMap properties{
        {QStringLiteral("root"), QVariant::fromValue(&_context->root())},
        {QStringLiteral("signIn"), QVariant::fromValue(_signIn.get())},
        {QStringLiteral("support"), QVariant::fromValue(_support.get())},
        {QStringLiteral("household"), QVariant::fromValue(_household.get())},
        {QStringLiteral("accountServices"), QVariant::fromValue(_account.get())},
        {QStringLiteral("connection"), QVariant::fromValue(_connection.get())},
        {QStringLiteral("vpn"), QVariant::fromValue(static_cast<QObject*>(&_context->vpn()))}};
    // Shown only once it stands where it stood last time (and never when it starts in the tray).
    properties.insert(QStringLiteral("visible"), false);
    _engine->setInitialProperties(properties);
    _engine->load(QUrl(kMainQml));
    QQuickWindow* shown = window();
    if (shown == nullptr) {
        return false;
    }
    _placement = std::make_unique<WindowPlacement>(*shown, _context->platform().settings);
    _placement->restore();
    if (!_startInTray) {
        shown->setVisible(true);
    }
    // The tray menu is a widget: without a QApplication there is no native side.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (_trayIcon == nullptr) {
            _ownTray = std::make_unique<QtTrayIcon>();
            _trayIcon = _ownTray.get();
        }
        _runner = std::make_unique<TrayRunner>(*shown, *_trayIcon);
        _runner->holdsClose = [shown] {
            QVariant held;
            QMetaObject::invokeMethod(shown, "holdClose", Q_RETURN_ARG(QVariant, held));
            return held.toBool();
        };
        if (_startInTray) {
            _runner->startInTray();
        }
        _context->winShell().init(_runner.get());
    } else if (_startInTray) {
        shown->showMinimized();
    }
    RootState* root = &_context->root();
    QObject::connect(shown, &QQuickWindow::frameSwapped, root, &RootState::firstFrame,
                     Qt::SingleShotConnection);
    root->initState();
    return true;
}

QQuickWindow* AppWindow::window() const {
    const QList<QObject*> roots = _engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
}

} // namespace mirvalo
