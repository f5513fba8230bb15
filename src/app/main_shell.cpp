/*
 * Drives the signed-in client's model: it loads the account and server list, keeps the selected
 * server, and turns tunnel, routing and parental events into reconnects, dialog state and message
 * requests. initState connects the event sources and starts _boot, which restores the saved
 * server, asks the core, loads, refreshes parental data and then may autoconnect. A fresh list
 * goes through _applyServers and _setCurrent, which keep _servers and _current in step. The
 * loading coroutines hold a QPointer to the shell and test it after a wait, because the shell can
 * be destroyed while they are suspended.
 */
#include "app/main_shell.h"

#include "app/main_shell_rules.h"

#include "api/mirvalo_api.h"
#include "app/open_link.h"
#include "app/root_rules.h"
#include "app/shell_process.h"
#include "auth/device_notice.h"
#include "auth/ref_invite.h"
#include "diag/diag_log.h"
#include "engine/vpn_controller.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "update/update_prompt.h"

#include "platform/signal_wait.h"
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <exception>

namespace mirvalo {

namespace {

// The screens' models that still read a server as a map get one from the value.
QVariantMap serverMap(const ServerItem& s) {
    return {{QStringLiteral("id"), s.id},           {QStringLiteral("title"), s.title},
            {QStringLiteral("flag"), s.flag},       {QStringLiteral("subtitle"), s.subtitle},
            {QStringLiteral("name"), s.name},       {QStringLiteral("region"), s.region},
            {QStringLiteral("isAuto"), s.isAuto()}, {QStringLiteral("russiaAccess"), s.russiaAccess()}};
}

// Registration happens during static initialisation; the bool exists only to give the call a place
// to run.
[[maybe_unused]] const bool kServerAsMap = QMetaType::registerConverter<ServerItem, QVariantMap>(serverMap);

// The first match wins. The pointer aims into the given list, so it is valid only while that list
// lives unmodified.
const ServerItem* findServer(const QList<ServerItem>& servers, int id) {
    for (const ServerItem& s : servers) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace

// _current reads the first entry of _servers, so _servers must stay declared before it in the
// class. value(0) gives a default server on an empty list instead of reading out of bounds.
MainShell::MainShell(Deps deps, QObject* parent)
    : QObject(parent)
    , _d(std::move(deps))
    , _servers(fallbackServers())
    , _current(_servers.value(0)) {
    _reconnectTimer.setSingleShot(true);
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, &MainShell::_reconnectNow);
    if (_d.updates) {
        QObject::connect(_d.updates, &UpdatePrompt::pendingChanged, this, &MainShell::updateChanged);
        QObject::connect(_d.updates, &UpdatePrompt::installingChanged, this, &MainShell::updateChanged);
    }
    // This timer repeats, but it stays idle until initState starts it.
    QObject::connect(&_parentalTimer, &QTimer::timeout, this, [this] { _refreshParental(); });
    QObject::connect(&_d.routing, &RoutingController::changed, this, &MainShell::routingChanged);
}

MainShell::~MainShell() {
    // The process object holds a callback registered under this shell; removing it here ends the
    // registration with the shell.
    _d.process.clearTrayToggle(this);
}

void MainShell::initState() {
    // A second run would connect the handlers again and double their reactions.
    if (_started) {
        return;
    }
    _started = true;
    // The baseline is taken before the handlers are connected, so a first signal that alters
    // nothing compares equal and causes no reconnect.
    _exclSig = exclusionSignature(_d.routing, _d.parental.sig());
    QObject::connect(&_d.routing, &RoutingController::changed, this, &MainShell::_onExclusionsChanged);
    QObject::connect(&_d.parental, &ParentalController::changed, this, &MainShell::_onParentalChanged);
    // A moved clock proves nothing; the service's clock decides again.
    QObject::connect(&_d.parental, &ParentalController::clockJumped, this, [this] { _refreshParental(); });
    _parentalTimer.start(_d.platform.timing.parentalRefreshPeriod);
    QObject::connect(&_d.vpn, &VpnController::changed, this, &MainShell::_onVpnForDeviceNotice);
    QObject::connect(&_d.vpn, &VpnController::changed, this, &MainShell::_onVpnForEvict);
    // The lambda keeps the previous state in `last`, so only a change into the active state
    // counts: inactive to active refreshes, active to active does nothing.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Coming back to the window after leaving it.
        QObject::connect(
            app, &QGuiApplication::applicationStateChanged, this,
            [this, last = Qt::ApplicationState(app->applicationState())](Qt::ApplicationState state) mutable {
                if (state == Qt::ApplicationActive && last != Qt::ApplicationActive) {
                    _onResume();
                }
                last = state;
            });
    }
    QPointer<MainShell> self(this);
    // The callback is stored outside the shell, so it goes through the QPointer and does nothing
    // once the shell is gone.
    _d.process.setTrayToggle(this, [self] {
        if (self) {
            self->trayToggle();
        }
    });
    _boot();
}

// The order matters: the saved server comes first, a running tunnel may override it, the load then
// keeps that id if the new list has it, and autoconnect comes last because it connects to whatever
// _current has become.
QCoro::Task<void> MainShell::_boot() {
    QPointer<MainShell> self(this);
    _restoreServer();
    co_await _syncFromCore();
    if (!self) {
        co_return;
    }
    co_await _load();
    if (!self) {
        co_return;
    }
    co_await _refreshParental();
    if (!self) {
        co_return;
    }
    co_await _winAutoconnect();
}

void MainShell::setTab(int tab) {
    // Out-of-range values are pulled to the nearest tab: 7 becomes 3, -1 becomes 0.
    tab = std::clamp(tab, 0, 3);
    if (tab != _tab) {
        _tab = tab;
        Q_EMIT tabChanged();
    }
}

bool MainShell::allVpn() const {
    return _d.routing.allVpn();
}

QObject* MainShell::diagObject() const {
    return _d.diag;
}

void MainShell::showNotice(const QString& text) {
    _showMessage(text, _d.platform.timing.shellBarDefault);
}

bool MainShell::back() {
    // From tab 2 the first call goes to tab 0 and returns false; the next one returns true,
    // leaving the back action to the caller.
    if (_tab != 0) {
        setTab(0);
        return false;
    }
    return true;
}

void MainShell::_setCurrent(const ServerItem& server) {
    // Compared before the assignment, so reloading an identical server emits nothing.
    const bool changed = server.id != _current.id || server.title != _current.title ||
                         server.subtitle != _current.subtitle || server.flag != _current.flag;
    _current = server;
    if (changed) {
        Q_EMIT currentChanged();
    }
}

bool MainShell::_tunnelUp() const {
    const VpnStatus s = _d.vpn.status();
    // Connecting counts as up, so a server or routing change made in the middle of a connect is
    // applied too; disconnecting does not count.
    return s == VpnStatus::connected || s == VpnStatus::connecting;
}

void MainShell::_showMessage(const QString& text, Ms duration, bool warning) {
    Q_EMIT messageRequested(text, int(duration.count()), warning);
}

void MainShell::_restoreServer() {
    const std::optional<qint64> id = _d.platform.settings.integer(kSelectedServerKey);
    if (!id) {
        return;
    }
    // An id that is not in _servers leaves the selection as it is.
    if (const ServerItem* found = findServer(_servers, int(*id))) {
        _setCurrent(*found);
    }
}

void MainShell::_saveServer(int id) {
    // A failed write is only logged; the selection still holds in memory.
    if (!_d.platform.settings.setInteger(kSelectedServerKey, id)) {
        qWarning() << "main shell: the selected server was not saved";
    }
}

QCoro::Task<void> MainShell::_syncFromCore() {
    if (!_tunnelUp()) {
        co_return;
    }
    QPointer<MainShell> self(this);
    const std::optional<int> running = co_await _d.vpn.coreServerId();
    if (!self || !running || *running == _current.id) {
        co_return;
    }
    // The server the core is running wins over the saved one and replaces it in the settings.
    if (const ServerItem* found = findServer(_servers, *running)) {
        _setCurrent(*found);
        _saveServer(found->id);
    }
}

void MainShell::_applyServers(const QList<ServerItem>& servers) {
    // An empty answer keeps the previous list, so the selection does not lose its source.
    if (servers.isEmpty()) {
        return;
    }
    const ServerItem* same = findServer(servers, _current.id);
    // Copied by value before anything is assigned or emitted, so the choice does not depend on the
    // list it was found in. With id 7 selected and a new list of 0 and 3, the choice falls to 0.
    const ServerItem next = same ? *same : servers.first();
    _servers = servers;
    Q_EMIT serversChanged();
    _setCurrent(next);
}

QCoro::Task<void> MainShell::refresh() {
    return _load();
}

void MainShell::reload() {
    // A QCoro task starts at once and runs on after its handle is dropped, so the caller does not
    // wait.
    _load();
}

QCoro::Task<void> MainShell::_load() {
    QPointer<MainShell> self(this);
    if (_error) {
        _error.reset();
        Q_EMIT errorChanged();
    }
    try {
        std::optional<Account> account = co_await _d.api.me();
        // The shell may have gone during the request: nothing of it is read before this check.
        if (!self) {
            co_return;
        }
        // Together with the request above this makes at most three attempts; the loop stops at the
        // first account received.
        const Ms pauses[] = {_d.platform.timing.accountRetryFirst, _d.platform.timing.accountRetrySecond};
        for (const Ms pause : pauses) {
            if (account) {
                break;
            }
            co_await pauseFor(this, pause);
            if (!self) {
                co_return;
            }
            account = co_await _d.api.me();
        }
        if (!self) {
            co_return;
        }
        // Reached when the retries gave no account but an earlier load did. Returning here also
        // skips setUid, which would otherwise receive an empty id.
        if (!account && _account) {
            // A passing failure: the old data stays and no error is shown.
            if (_loading) {
                _loading = false;
                Q_EMIT loadingChanged();
            }
            co_return;
        }
        _d.vpn.setUid(account ? account->uuid : std::nullopt);
        // Without an account the list is still requested, so servers can be shown next to the
        // error set below.
        const QList<ServerItem> servers = co_await _d.api.servers(account);
        if (!self) {
            co_return;
        }
        _applyServers(servers);
        _account = account;
        Q_EMIT accountChanged();
        if (_loading) {
            _loading = false;
            Q_EMIT loadingChanged();
        }
        _error = account ? std::nullopt : std::optional(mt(QStringLiteral("shell.accountLoadFailed")));
        Q_EMIT errorChanged();
        // The invite is sent only once an account is known.
        if (account) {
            co_await _flushInvite();
            if (!self) {
                co_return;
            }
        }
        // Asked again because the new list may contain the running server where the earlier list
        // did not.
        co_await _syncFromCore();
        co_return;
    } catch (const std::exception& e) {
        qWarning() << "main shell: loading failed:" << e.what();
    } catch (...) {
        qWarning() << "main shell: loading failed";
    }
    // An exception ends here with the previous account and list untouched, unless they were
    // already replaced. The shell may have gone before the throw, hence the check.
    if (self) {
        _loading = false;
        _error = mt(QStringLiteral("shell.noConnection"));
        Q_EMIT loadingChanged();
        Q_EMIT errorChanged();
    }
}

QCoro::Task<void> MainShell::_refreshParental() {
    QPointer<MainShell> self(this);
    // The controller is referenced, not owned, so it gets its own guard across the request.
    QPointer<ParentalController> parental(&_d.parental);
    const std::optional<QJsonObject> record = co_await _d.api.parentalSelf();
    if (!self || !parental) {
        co_return;
    }
    parental->applyServer(record);
}

QCoro::Task<void> MainShell::_winAutoconnect() {
    if (_d.process.autoconnectDone) {
        co_return;
    }
    // Set before the setting is read and kept in the process object, so a later shell sharing that
    // object does not try again, even if autoconnect was off this time.
    _d.process.autoconnectDone = true;
    if (_d.platform.settings.boolean(kAutoconnectKey) != true) {
        co_return;
    }
    QPointer<MainShell> self(this);
    try {
        // Gives a missing account up to six more loads, each after a pause; the loop is skipped
        // when _boot already loaded one.
        for (int i = 0; i < 6 && !_account; ++i) {
            co_await pauseFor(this, _d.platform.timing.accountReloadPeriod);
            if (!self) {
                co_return;
            }
            if (!_account) {
                co_await _load();
                if (!self) {
                    co_return;
                }
            }
        }
        // Status is read after the waits, since the user may have started or stopped the tunnel
        // meanwhile.
        const VpnStatus s = _d.vpn.status();
        if (_account && s != VpnStatus::connected && s != VpnStatus::connecting &&
            s != VpnStatus::disconnecting) {
            _d.vpn.connect(_current.id);
        }
    } catch (...) {
        qWarning() << "main shell: autoconnect failed";
    }
}

void MainShell::onResume() {
    _onResume();
}

void MainShell::_onResume() {
    _refreshOnResume();
}

QCoro::Task<void> MainShell::_refreshOnResume() {
    const QDateTime now = _d.platform.clock.now();
    // Skipped while the first load runs or no account is known, and when the last refresh is too
    // recent.
    if (_loading || !_account ||
        (_lastResumeRefresh &&
         _lastResumeRefresh->msecsTo(now) < _d.platform.timing.resumeRefreshMinGap.count())) {
        co_return;
    }
    // Stamped before the request, so a failed refresh also counts towards the gap.
    _lastResumeRefresh = now;
    QPointer<MainShell> self(this);
    try {
        const std::optional<Account> account = co_await _d.api.me();
        // No account here means a passing failure: the shown data stays, and no error is raised.
        if (!self || !account) {
            co_return;
        }
        _d.vpn.setUid(account->uuid);
        const QList<ServerItem> servers = co_await _d.api.servers(account);
        if (!self) {
            co_return;
        }
        _applyServers(servers);
        _account = account;
        Q_EMIT accountChanged();
        co_await _refreshParental();
    } catch (...) {
        qWarning() << "main shell: the refresh after resume failed";
    }
}

void MainShell::_onParentalChanged() {
    _onExclusionsChanged();
}

void MainShell::_onExclusionsChanged() {
    const QString sig = exclusionSignature(_d.routing, _d.parental.sig());
    if (sig == _exclSig) {
        return;
    }
    // Stored even with the tunnel down, so a later signal with the same rules does not trigger a
    // reconnect.
    _exclSig = sig;
    if (_tunnelUp()) {
        // Several changes in a row cause one reconnect.
        _reconnectTimer.start(_d.platform.timing.reconnectDebounce);
    }
}

void MainShell::_reconnectNow() {
    // The tunnel may have gone down during the debounce; switching then would bring it up against
    // the user's wish.
    if (!_tunnelUp()) {
        return;
    }
    _showMessage(mt(QStringLiteral("shell.applyingRouting")), _d.platform.timing.shellBarShort);
    _d.vpn.switchTo(_current.id);
}

void MainShell::select(const ServerItem& server) {
    // The selection is updated and saved whatever the tunnel does; only a tunnel that is up is
    // switched as well.
    _setCurrent(server);
    setTab(0);
    _saveServer(server.id);
    if (server.russiaAccess()) {
        _showMessage(mt(QStringLiteral("shell.ruAccessWarning")), _d.platform.timing.shellBarLong, true);
    }
    if (_tunnelUp()) {
        _d.vpn.switchTo(server.id);
    }
}

void MainShell::selectServer(int id) {
    if (const ServerItem* found = findServer(_servers, id)) {
        select(*found);
    }
}

void MainShell::toggle() {
    _d.vpn.toggle(_current.id);
}

void MainShell::reconnect() {
    _d.vpn.switchTo(_current.id);
}

void MainShell::trayToggle() {
    const VpnStatus s = _d.vpn.status();
    if (s != VpnStatus::connecting && s != VpnStatus::disconnecting) {
        toggle();
    }
}

std::optional<UpdateInfo> MainShell::update() const {
    return _d.updates ? _d.updates->pendingUpdate() : std::nullopt;
}

void MainShell::onDismissUpdate() {
    if (_d.updates) {
        _d.updates->dismissPending();
    }
}

// `info` and `progress` are taken by value because the coroutine may outlive the caller's
// arguments. Without an update prompt the outcome is failed.
QCoro::Task<UpdateOutcome> MainShell::runUpdate(UpdateInfo info, std::function<void(double)> progress) {
    if (!_d.updates) {
        co_return UpdateOutcome::failed;
    }
    auto running = _d.updates->install(std::move(info), std::move(progress));
    co_return co_await std::move(running);
}

bool MainShell::updateInstalling() const {
    return _d.updates && _d.updates->installing();
}

QString MainShell::updateRefusal() const {
    return _d.updates ? _d.updates->refusal() : QString();
}

void MainShell::dropRefusedUpdate() {
    if (_d.updates) {
        _d.updates->dropRefused();
    }
}

void MainShell::openLink(const QString& url) {
    _open(url);
}

bool MainShell::_open(const QString& url) {
    const bool opened = openExternal(url, _d.links);
    // The outcome is passed on for success and failure alike; _attachTelegram reads
    // _unopened.link() afterwards to learn whether the link is on offer.
    _unopened.settle(url, opened, _d.clipboard);
    return opened;
}

void MainShell::hideTrialBanner() {
    if (!_trialBannerHidden) {
        _trialBannerHidden = true;
        Q_EMIT trialBannerHiddenChanged();
    }
}

void MainShell::logout() {
    if (_d.onLogout) {
        _d.onLogout();
    }
}

void MainShell::_onVpnForDeviceNotice() {
    const bool connected = _d.vpn.status() == VpnStatus::connected;
    // Reacts to the step into connected, not to each status signal while connected.
    if (connected && !_wasConnected) {
        QTimer::singleShot(_d.platform.timing.deviceNoticeDelay, this, [this] {
            // The tunnel may have dropped during the delay.
            if (_d.vpn.status() != VpnStatus::connected) {
                return;
            }
            QPointer<MainShell> self(this);
            _d.deviceNotice.check(QPointer<QObject>(this), QPointer<MirvaloApi>(&_d.api),
                                  [self](const QString& text, Ms duration) {
                                      if (self) {
                                          self->_showMessage(text, duration);
                                      }
                                  });
        });
    }
    _wasConnected = connected;
}

void MainShell::_onVpnForEvict() {
    // The controller signals for other changes too; the open flag keeps them from raising the same
    // dialog again.
    if (!_d.vpn.evicted() || _evictDialogOpen) {
        return;
    }
    const QString by = _d.vpn.evictedByText();
    const QString device =
        by.isEmpty() ? mt(QStringLiteral("notice.deviceOther")) : DeviceNotice::platformName(by);
    _evictBody = mt(QStringLiteral("evict.body"), {{QStringLiteral("d"), device}});
    _evictDialogOpen = true;
    Q_EMIT evictDialogChanged();
}

void MainShell::closeEvictDialog(bool reclaim) {
    if (!_evictDialogOpen) {
        return;
    }
    // Cleared first, so a second close returns early and cannot both reclaim and dismiss.
    _evictDialogOpen = false;
    Q_EMIT evictDialogChanged();
    if (reclaim) {
        _d.vpn.reclaim(_current.id);
    } else {
        _d.vpn.dismissEvicted();
    }
}

QCoro::Task<void> MainShell::_flushInvite() {
    QPointer<MainShell> self(this);
    const std::optional<RefApplyResult> result = co_await _d.refInvite.flush(QPointer<MirvaloApi>(&_d.api));
    // An answer that is missing or not definitive stays silent.
    if (!self || !result || !result->definitive()) {
        co_return;
    }
    _showMessage(result->ok ? mt(QStringLiteral("acct.refApplied"))
                            : refReasonText(result->reason, QStringLiteral("14")),
                 _d.platform.timing.shellBarLong);
}

QString MainShell::badge() const {
    // No badge without an account, on a trial or on the full plan; otherwise the plan's label, or
    // empty if it has none.
    if (!_account || _account->isTrial || _account->plan == QLatin1String("full")) {
        return {};
    }
    return _account->planLabel().value_or(QString());
}

QList<ServerItem> MainShell::locked() const {
    return _account ? _account->lockedServers : QList<ServerItem>();
}

} // namespace mirvalo
