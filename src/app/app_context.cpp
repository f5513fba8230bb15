/*
 * Builds the client's long-lived objects in dependency order and wires them together through
 * callbacks. Where Options supplies a replacement, such as a secret store or a command runner, the
 * matching raw pointer aims at it; otherwise it aims at an object owned here. The constructor
 * settles the platform pieces first, then the stores and controllers, the core and the tunnel, the
 * updates, and last the root state. Callbacks that capture `this` look members up when they are
 * called, so they may name objects made after them. Queued support messages are flushed from two
 * signals, the shell's account and the tunnel's status.
 */
#include "app/app_context.h"

#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QDir>

namespace mirvalo {

namespace {

// The core beside the executable, by its full path: loading by name would search folders (the
// current one, PATH) where an unprivileged process of the user can plant a library of its own.
QString coreLibraryBeside(const QString& executableDir) {
#ifdef Q_OS_WIN
    // filePath only joins the two parts: it neither makes a relative folder absolute nor checks
    // that the file exists, so the caller must pass an absolute folder.
    return QDir(executableDir).filePath(QStringLiteral("mcore.dll"));
#else
    return QDir(executableDir).filePath(QStringLiteral("libmcore.so"));
#endif
}

std::unique_ptr<SystemInfo> hostSystem(const QString& protectedDir) {
    auto system = std::make_unique<HostSystemInfo>();
    // An empty override leaves the system's own folder in force. A given one is set before the
    // object is handed out, ahead of any call to protectedDir().
    if (!protectedDir.isEmpty())
        system->useProtectedDir(protectedDir);
    return system;
}

} // namespace

// Members are initialised in the header's order of declaration, not in the order written here. The
// order in the body matters as well: the make_unique calls dereference pointers filled by the
// lines above them, so moving one up can dereference null.
AppContext::AppContext(Options options)
    : _settings(options.settingsFile.isEmpty() ? std::make_unique<SettingsStore>()
                                               : std::make_unique<SettingsStore>(options.settingsFile))
    // Asked only at the first start, once the system information is there.
    , _ownCommands(options.commands ? nullptr : std::make_unique<ProcessCommandRunner>([this] {
        return _system->protectedDir();
    }))
    , _commands(options.commands ? options.commands : _ownCommands.get())
    , _clock(std::make_unique<SystemClock>())
    , _system(hostSystem(options.protectedDir))
    , _timing(options.timing.value_or(Timing()))
    , _endpoints(options.endpoints.value_or(ServiceEndpoints()))
    , _interfaces(options.interfaces ? options.interfaces : &_hostInterfaces) {
    _paymentLinks = options.paymentLinks.value_or(PaymentLinks());
    if (options.links != nullptr) {
        _links = options.links;
    }
    if (options.clipboard != nullptr) {
        _clipboard = options.clipboard;
    }
    // The caller's store wins even when memorySecrets is set, and _ownSecrets then stays null.
    // This must be settled before the first platform() call, which dereferences _secrets.
    if (options.secrets != nullptr) {
        _secrets = options.secrets;
    } else if (options.memorySecrets) {
        _ownSecrets = std::make_unique<MemorySecretStore>();
    } else {
        _ownSecrets = std::make_unique<KeychainSecretStore>(QStringLiteral("Mirvalo"));
    }
    if (_secrets == nullptr) {
        _secrets = _ownSecrets.get();
    }
    _colors = std::make_unique<MColors>();
    _theme = std::make_unique<ThemeController>(*_settings, *_system, *_colors);
    _lang = std::make_unique<LangController>(platform());
    _texts = std::make_unique<MTexts>(*_lang);
    _directory = std::make_unique<ApiDirectory>(_endpoints, *_clock, _timing);
    _session = std::make_unique<SessionStore>(*_secrets, *_settings);
    _deviceId = std::make_unique<DeviceId>(*_settings);
    _refInvite = std::make_unique<RefInvite>(*_settings);
    _api = std::make_unique<MirvaloApi>(*_directory, *_session, *_deviceId);
    _routing = std::make_unique<RoutingController>(*_settings);
    _parental = std::make_unique<ParentalController>(*_settings, *_clock, _timing);
    // Made ahead of the support queue: with the two swapped, _diag.get() would hand the queue a
    // null pointer without any error.
    _diag = std::make_unique<DiagLog>(platform());
    _supportQueue = std::make_unique<SupportQueue>(*_settings, *_clock, _diag.get());
    _faq = std::make_unique<FaqStore>(*_settings, *_lang);
    _entries = std::make_unique<EntryDirectory>(platform(), *_directory);
    _core = std::make_unique<McoreFfi>(
        options.coreLibrary.isEmpty() ? coreLibraryBeside(_system->executableDir()) : options.coreLibrary);
    // The state folder is worked out from the executable's folder even when Options names another
    // core library.
    _coreState = std::make_unique<McoreStateChannel>(mcoreStateDir(_system->executableDir()));
    _vpn = std::make_unique<WindowsVpnController>(platform(),
                                                  WindowsVpnController::Deps{*_core, *_directory, *_deviceId,
                                                                             *_routing, *_parental, *_entries,
                                                                             _resolver},
                                                  *_diag);
    // What a run that ended connected left in the routing goes before the first connect can start.
    _vpn->recoverLeftovers();
    _deviceNotice = std::make_unique<DeviceNotice>(*_deviceId, _timing);
    _winShell = std::make_unique<WinShell>(_timing);
    _winAutostart = std::make_unique<WinAutostart>(*_commands, *_system, _timing);
    // These calls capture the object's own pointer, not `this`. It stays valid because
    // _winAutostart is not replaced later and is declared before _autostart, so it is destroyed
    // after it.
    WinAutostart* task = _winAutostart.get();
    _autostart = AutostartCalls{[task] { return task->isEnabled(); }, [task] { return task->enable(); },
                                [task] { return task->disable(); }};
    WinShell* winShell = _winShell.get();
    _closeMode = [winShell](int mode) { winShell->setCloseMode(mode); };
    // The prompt has to exist before setUpdatePrompt below takes its raw pointer.
    makeUpdates(std::move(options.exit));
    // What the hooks touch is made by now, except _root itself, which is used only inside the
    // shell's logout callback.
    _root = std::make_unique<RootState>(*_api, *_session, _timing, rootHooks());
    _root->setUpdatePrompt(_updates.get());
    flushSupportOnConnect();
    _root->setWindowShell({*_settings, *_vpn, *_winShell, *_winAutostart, _shellProcess, *_clock});
    QObject::connect(_lang.get(), &LangController::changed, _root.get(), &RootState::languageChanged);
}

// Members are destroyed in reverse order of declaration: _root goes first, then the update
// objects, and the tunnel goes before the core, directory and routing it was given. A new member
// must be declared after whatever it refers to.
AppContext::~AppContext() = default;

// Links the prompt and the updater both ways: the prompt starts the updater through `run`, and the
// updater reports back through its hooks. The hooks read _updates only when called, which lets the
// updater be made first.
void AppContext::makeUpdates(std::function<void(int)> exit) {
    _updateCheck = std::make_unique<UpdateCheck>(platform());
    _codeSignature = systemCodeSignature(platform());
    Updater::Hooks hooks;
    hooks.removeTrayIcon = [this] { _winShell->removeIcon(); };
    // The default ends the event loop with the code, which runClient then returns. A caller's
    // function replaces it entirely.
    hooks.quit = exit ? std::move(exit) : [](int code) { QCoreApplication::exit(code); };
    hooks.log = [this](const QString& line) { _diag->add(line); };
    hooks.installing = [this](const QString& version) { _updates->installerStarting(version); };
    hooks.refused = [this](const QString& version, const QString& signer) {
        _updates->installerRefused(version, signer);
    };
    _updater = std::make_unique<Updater>(platform(), *_updateCheck, *_codeSignature, std::move(hooks));
    // Before the installer starts the tunnel goes down, bypass set included.
    auto run = [this](UpdateInfo info, UpdatePrompt::Progress progress) {
        return _updater->run(
            std::move(info), [this] { return _vpn->disconnect(false); }, std::move(progress));
    };
    _updates = std::make_unique<UpdatePrompt>(
        *_updateCheck, run, [this](const QString& url) { return openExternal(url, *_links); }, _clipboard);
}

RootState::Hooks AppContext::rootHooks() {
    RootState::Hooks hooks;
    hooks.loadControllers = [this] {
        _routing->load();
        _parental->load();
    };
    hooks.startDiagnostics = [this] {
        // The uploader is set first, so init() already finds it in place. The version is read at
        // each upload.
        _diag->setUploader(
            [this](QStringList lines) { return _api->submitDiag(std::move(lines), _system->appVersion()); });
        _diag->init();
    };
    hooks.maybeCheckUpdate = [this](UpdateTrigger trigger) { _updates->maybeCheck(trigger); };
    hooks.mandatoryUpdateOpen = [this] { return _updates->mandatoryOpen(); };
    hooks.clearParental = [this] { _parental->clear(); };
    hooks.clearNative = [this] { _coreState->clearNative(); };
    hooks.tunnelDown = [this] { return _vpn->disconnectForSignOut(); };
    hooks.makeShell = [this] {
        // The braces fill the fields by position, so this order must follow the declaration of
        // MainShell::Deps. The two fields after them are set by name.
        MainShell::Deps deps{platform(),
                             *_api,
                             *_vpn,
                             *_routing,
                             *_parental,
                             *_deviceNotice,
                             *_refInvite,
                             *_links,
                             _shellProcess,
                             _paymentLinks,
                             [this] { _root->shellLogout(); },
                             _diag.get()};
        deps.updates = _updates.get();
        deps.clipboard = _clipboard;
        auto shell = std::make_unique<MainShell>(std::move(deps));
        // Connected before the shell is handed over, so an account load that the caller starts is
        // not missed.
        flushSupportOnShellLoad(*shell);
        return shell;
    };
    return hooks;
}

void AppContext::flushSupportOnShellLoad(MainShell& shell) {
    // Capturing the shell by reference holds because it is also the sender: the connection ends
    // when the shell is destroyed, or when the queue is. The check keeps a change that leaves no
    // account from flushing.
    QObject::connect(&shell, &MainShell::accountChanged, _supportQueue.get(), [this, &shell] {
        if (shell.hasAccount()) {
            _supportQueue->flushInBackground(*_api);
        }
    });
}

void AppContext::flushSupportOnConnect() {
    QObject::connect(_vpn.get(), &VpnController::changed, _supportQueue.get(), [this] {
        // Only the step from not connected to connected flushes. If the signal comes four times
        // with the tunnel down, up, up, down, the second one flushes; the last clears the flag, so
        // the next connect flushes again.
        const bool up = _vpn->status() == VpnStatus::connected;
        if (up && !_tunnelWasUp) {
            _supportQueue->flushInBackground(*_api);
        }
        _tunnelWasUp = up;
    });
}

// Dereferences the settings, secrets, commands, clock and system pointers, so they must be set.
// The constructor first calls it for the language controller, after the secret store is settled.
Platform AppContext::platform() {
    return Platform{*_settings, *_secrets, *_commands, *_clock, *_system, _timing, _endpoints};
}

} // namespace mirvalo
