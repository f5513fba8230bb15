/*
 * Builds the engine's collaborators and keeps the small shared state its connect, teardown and
 * retry steps rely on. Both constructors end in the same wiring step, which hands earlier
 * collaborators by reference to later ones. A session counter tells current work from outdated
 * work, a list of pending steps shows which teardowns still run, and one timer pointer stands for
 * the armed retry. Events pass through one function that fills in their gaps before the signal
 * goes out.
 */
#include "engine/windows_vpn_controller.h"

#include "diag/diag_log.h"
#include "engine/bypass_set.h"
#include "engine/core_session.h"
#include "engine/engine_commands.h"
#include "engine/exit_probes.h"
#include "engine/journal_store.h"
#include "engine/tun_adapters.h"
#include "parental/parental_controller.h"

#include <QDir>

namespace mirvalo {

WindowsVpnController::WindowsVpnController(Platform platform, Deps deps, DiagLog& diag, QObject* parent)
    : VpnController(diag, parent)
    , _platform(platform)
    , _deps(deps) {
    _make();
}

WindowsVpnController::WindowsVpnController(Platform platform, Deps deps, DiagSink diag, QObject* parent)
    : VpnController(std::move(diag), parent)
    , _platform(platform)
    , _deps(deps) {
    _make();
}

// Defaulted here because the header only forward-declares most collaborators, and unique_ptr needs
// the complete types to delete them.
WindowsVpnController::~WindowsVpnController() = default;

// The order matters: each dereferenced pointer must already be set, so the commands come first and
// the bypass set, which needs the routes, last.
void WindowsVpnController::_make() {
    _commands = std::make_unique<EngineCommands>(_platform, [this](const QString& line) { diag(line); });
    _config = std::make_unique<CoreConfig>(_platform, _deps.routing, _deps.parental, _deps.entries,
                                           _deps.resolver, [this](const QString& line) { _log(line); });
    _journal = std::make_unique<JournalStore>(_platform, *_commands);
    _core = std::make_unique<CoreSession>(_platform, _deps.core, *_commands, *_journal);
    _adapters = std::make_unique<TunAdapters>(_platform, *_commands);
    _probes = std::make_unique<ExitProbes>(_platform, *_commands, _deps.api);
    _routes = std::make_unique<RouteTable>(_platform, *_commands, *_journal, *_adapters, *_config);
    // The callback reads the counter at each call, so the bypass set sees later sessions and not
    // the number at construction.
    _bypass = std::make_unique<BypassSet>(
        _platform,
        BypassSet::Deps{*_commands, *_journal, *_routes, _deps.routing, _deps.parental, _deps.resolver},
        [this] { return _session; });
}

void WindowsVpnController::_log(const QString& text, bool toDiag) {
    _commands->log(text, toDiag);
}

bool WindowsVpnController::bypassActive() const {
    return _bypass->active();
}

std::optional<int> WindowsVpnController::tunIndex() const {
    return _adapters->own();
}

// The controller may be destroyed during the first wait, hence the guard before members are
// touched again. Nothing after the second wait uses them.
QCoro::Task<> WindowsVpnController::_tearDownRoutes(bool keepBypass) {
    QPointer<WindowsVpnController> self(this);
    co_await _routes->removeTunnelRoutes();
    if (!self)
        co_return;
    _bypass->keepOrStartRemoval(keepBypass);
    co_await _routes->removeServerRoute();
}

std::shared_ptr<PendingStep> WindowsVpnController::_beginTeardown() {
    auto step = std::make_shared<PendingStep>();
    _teardowns.append(step);
    return step;
}

void WindowsVpnController::_endTeardown(const std::shared_ptr<PendingStep>& step) {
    // Leaves the list before finishing, so that code woken by the finish no longer finds this step
    // among the running ones.
    _teardowns.removeAll(step);
    step->finish();
}

// Session 0 and a negative server id count as not given; other values stay, so a step can report
// for its own session. The time is always overwritten.
void WindowsVpnController::_event(ConnectionEvent event) {
    if (event.session == 0)
        event.session = _session;
    if (event.serverId < 0)
        event.serverId = serverId().value_or(-1);
    event.at = _platform.clock.now();
    Q_EMIT connectionEvent(event);
}

void WindowsVpnController::_fallback(ConnectionEvent::Reason reason, const QString& detail) {
    _reconnectReason = reason;
    _event({.kind = ConnectionEvent::Kind::fallbackTaken, .reason = reason, .detail = detail});
}

int WindowsVpnController::_moveSession() {
    // Counts before signalling, so that directly connected slots already see the old session as
    // cancelled: after 3 becomes 4, _cancelled(3) is true and _cancelled(4) false.
    ++_session;
    Q_EMIT sessionMoved();
    return _session;
}

bool WindowsVpnController::_parentalBlocksNow() const {
    return _deps.parental.enabled() && !_deps.parental.allowedNow();
}

void WindowsVpnController::_cancelRetry() {
    if (!_retryTimer)
        return;
    _retryTimer->stop();
    // It may be the timer whose signal is running right now.
    _retryTimer->deleteLater();
    _retryTimer = nullptr;
}

// At most one retry is armed: a new one replaces the pending one, whose action then never runs.
void WindowsVpnController::_armRetry(std::function<void()> fire) {
    _cancelRetry();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    _retryTimer = timer;
    QObject::connect(timer, &QTimer::timeout, this, [this, timer, fire = std::move(fire)] {
        // Cleared before the action runs, so that retryArmed() is false inside it and it can arm
        // another retry. The comparison leaves a newer timer's pointer alone.
        if (_retryTimer == timer)
            _retryTimer = nullptr;
        timer->deleteLater();
        fire();
    });
    timer->start(_platform.timing.retryAfterFailure);
}

} // namespace mirvalo
