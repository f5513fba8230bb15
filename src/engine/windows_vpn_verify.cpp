// Exit verification, the 2-second monitor, the watchdog and the verdicts sent to the service.
#include "engine/windows_vpn_controller.h"

#include "api/api_directory.h"
#include "engine/core_session.h"
#include "engine/engine_commands.h"
#include "engine/entry_directory.h"
#include "engine/exit_probes.h"
#include "engine/tun_adapters.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"

#include "platform/signal_wait.h"

namespace mirvalo {

using Kind = ConnectionEvent::Kind;
using Reason = ConnectionEvent::Reason;

namespace {

// For log lines: an absent address is written as the word null, so a lookup that gave nothing
// still shows in the verify line.
QString orNull(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

} // namespace

QCoro::Task<WindowsVpnController::VerifyOutcome> WindowsVpnController::_verifyExit(int session) {
    QPointer<WindowsVpnController> self(this);
    // A run can outlive its session (the user reconnected meanwhile): it compares against its own
    // session's addresses and writes the engine's fields only while that session is current.
    const auto current = [&] { return session == _session; };
    const std::optional<QString> baseV4 = _baseV4;
    const std::optional<QString> baseV6 = _baseV6;
    VerifyOutcome outcome;
    // An exit seen in an earlier session says nothing about this one.
    if (current())
        _exitIp.reset();
    for (int i = 0; i < 12; ++i) {
        const bool reachable = co_await _probes->tunnelReachable();
        if (!self)
            co_return outcome;
        if (reachable)
            break;
        co_await pauseFor(this, _platform.timing.verifyPause);
        if (!self)
            co_return outcome;
    }

    if (current())
        _noTraffic = false;
    const bool checkV6 = baseV6.has_value();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const std::optional<QString> v4 = co_await _probes->publicIp(false);
        if (!self)
            co_return outcome;
        std::optional<QString> v6;
        if (checkV6) {
            v6 = co_await _probes->publicIp(true);
            if (!self)
                co_return outcome;
        }
        _log(QStringLiteral("verify #%1: v4=%2 v6=%3 (было v4=%4 v6=%5)")
                 .arg(attempt)
                 .arg(orNull(v4), orNull(v6), orNull(baseV4), orNull(baseV6)));
        if (checkV6 && v6 && v6 == baseV6) {
            outcome.failure = mt(QStringLiteral("vpn.leakV6"));
            outcome.reason = Reason::leakV6;
            outcome.seen = *v6;
            co_return outcome;
        }
        if (v4) {
            if (baseV4 && *baseV4 == *v4) {
                outcome.failure = mt(QStringLiteral("vpn.noTunnel"));
                outcome.reason = Reason::noTunnel;
                outcome.seen = *v4;
                co_return outcome;
            }
            outcome.exitIp = v4;
            outcome.exitV6 = v6;
            if (current())
                _exitIp = v4;
            co_return outcome;
        }
        if (attempt < 3) {
            co_await pauseFor(this, _platform.timing.verifyRetryPause);
            if (!self)
                co_return outcome;
        }
    }

    const bool plain = co_await _probes->plainHttpCarries();
    if (!self)
        co_return outcome;
    if (plain) {
        _log(QStringLiteral("verify: IP не подтверждён (HTTPS-проверка не ответила), но трафик через туннель "
                            "идёт — подключение оставляю"));
        co_return outcome;
    }
    _log(QStringLiteral("verify: внешний IP не получен ни разу — туннель не пропускает трафик"));
    outcome.noTraffic = true;
    if (current())
        _noTraffic = true;
    outcome.failure = mt(QStringLiteral("vpn.noTraffic"));
    outcome.reason = Reason::noTraffic;
    co_return outcome;
}

QCoro::Task<> WindowsVpnController::_verifyExitInBackground(int session) {
    if (_parentalBlocksNow())
        co_return;
    QPointer<WindowsVpnController> self(this);
    const std::optional<int> id = serverId();
    const bool autoServer = !id || *id == 0;
    // What this session's verdict names, whatever later sessions install.
    const std::optional<QString> node = _routes->node();
    const qint64 began = _platform.clock.steadyMs();
    setExit(ExitState::verifying);

    VerifyOutcome outcome;
    try {
        outcome = co_await _verifyExit(session);
    } catch (const std::exception& e) {
        if (self)
            _log(QStringLiteral("verify EXC: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return;

    if (!outcome.failure) {
        if (session == _session) {
            _verified = true;
            if (_entry)
                _deps.entries.markGood(*_entry);
            setExit(ExitState::verified, outcome.exitIp.value_or(QString()),
                    outcome.exitV6.value_or(QString()));
            _event({.kind = Kind::exitVerified,
                    .reason = outcome.exitIp ? Reason::none : Reason::plainHttpOnly,
                    .durationMs = _platform.clock.steadyMs() - began,
                    .detail = outcome.exitIp.value_or(QString()),
                    .session = session});
        }
        _postVerdict(true, id, node, outcome.exitIp);
        co_return;
    }
    const QString failed = *outcome.failure;
    if (session != _session || status() != VpnStatus::connected) {
        _log(QStringLiteral("verify FAILED, но сессия уже другая — игнор: ") + failed);
        co_return;
    }
    _log(QStringLiteral("verify FAILED: ") + failed);
    setExit(ExitState::none);
    _event({.kind = Kind::exitNotVerified,
            .reason = outcome.reason,
            .ok = false,
            .durationMs = _platform.clock.steadyMs() - began,
            .detail = outcome.seen,
            .session = session});

    if (outcome.noTraffic) {
        if (_entry) {
            if (const std::optional<QString> next = _deps.entries.next(_entry, autoServer)) {
                _log(QStringLiteral("fallback: вход ") + *_entry +
                     QStringLiteral(" не пропустил трафик — пробую ") + *next);
                _fallback(Reason::nextEntry, *next);
                _retryEntry = next;
                co_await _autoReconnect(id);
                co_return;
            }
            _tier1Used = true;
            _deps.entries.resetCycle();
            _retryEntry = _deps.entries.pick(autoServer);
        }
        if (!_tier1Used) {
            _tier1Used = true;
            _log(QStringLiteral("fallback: тир 1 — авто-реконнект тем же транспортом"));
            _fallback(Reason::tierOne);
            co_await _autoReconnect(id);
            co_return;
        }
        if (!_tier2Used) {
            _tier2Used = true;
            _transport = QStringLiteral("xhttp");
            _log(QStringLiteral("fallback: тир 2 — та же страна по XHTTP"));
            _fallback(Reason::tierTwo, *_transport);
            co_await _autoReconnect(id);
            co_return;
        }
        _log(QStringLiteral("fallback: тир 3 — и XHTTP не понёс, показываю ошибку"));
    }

    // Give up: everything comes down and the error shows.
    _stopMonitor();
    setStatus(VpnStatus::disconnecting);
    const std::shared_ptr<PendingStep> done = _beginTeardown();
    co_await _tearDownRoutes(false);
    if (!self) {
        done->finish();
        co_return;
    }
    const QStringList stopFailures = co_await _core->stop();
    if (!self) {
        done->finish();
        co_return;
    }
    if (stopFailures.isEmpty())
        _log(QStringLiteral("verify: маршруты сняты, ядро остановлено"));
    for (const QString& failure : stopFailures)
        _log(QStringLiteral("verify: остановка после провала EXC: ") + failure);
    // A disconnect that came meanwhile sets the final status itself.
    if (session == _session) {
        setServerId(std::nullopt);
        setSpeed(0, 0);
        setStatus(VpnStatus::error, {.error = failed});
        _event({.kind = Kind::gaveUp,
                .reason = outcome.reason,
                .ok = false,
                .serverId = id.value_or(-1),
                .session = session});
    }
    _postVerdict(false, id, node, std::nullopt);
    _endTeardown(done);
}

// Clears the previous samples, so the first reading only sets a baseline and a speed appears from
// the second. The direct _tick() call saves waiting one period for the first ping and counters.
void WindowsVpnController::_startMonitor() {
    _stopMonitor();
    _pingTick = 0;
    _lastRx.reset();
    _lastTx.reset();
    _lastSample.reset();
    _monitor = new QTimer(this);
    QObject::connect(_monitor, &QTimer::timeout, this, [this] { _tick(); });
    _monitor->start(_platform.timing.monitorTick);
    _tick();
}

void WindowsVpnController::_stopMonitor() {
    if (!_monitor)
        return;
    _monitor->stop();
    // deleteLater, because _tick calls this from inside the timer's own timeout signal, where
    // deleting it at once would be unsafe.
    _monitor->deleteLater();
    _monitor = nullptr;
}

QCoro::Task<> WindowsVpnController::_tick() {
    if (status() != VpnStatus::connected) {
        _stopMonitor();
        co_return;
    }
    // One tick at a time: counters of overlapping ticks arrive out of order, and the speed read from
    // them drops to 0 and then spikes. A tick that finds the previous one still running is skipped.
    if (_ticking)
        co_return;
    _ticking = true;
    QPointer<WindowsVpnController> self(this);
    // What this tick measures belongs to this session's adapter.
    const int session = _session;
    const auto over = [&] {
        if (!self)
            return true;
        if (session == _session)
            return false;
        _ticking = false;
        return true;
    };
    if (const std::optional<QString> server = _routes->routedServerIp()) {
        if (_pingTick++ % 15 == 0) {
            const std::optional<int> ms = co_await _probes->measurePing(*server);
            if (over())
                co_return;
            if (ms && status() == VpnStatus::connected)
                setPing(*ms);
        }
    }

    const std::optional<int> tunIndex = _adapters->own();
    std::optional<QList<qint64>> counters;
    if (tunIndex)
        counters = co_await _probes->readAdapterBytes(*tunIndex);
    if (over())
        co_return;
    // The moment the counters were taken, so that samples follow each other in time.
    const QDateTime taken = _platform.clock.now();
    _ticking = false;
    _missedReads = counters ? 0 : _missedReads + 1;

    if (_verified && status() == VpnStatus::connected) {
        if (_probeTick++ % 15 == 14)
            _sessionProbe(_session);
    }

    if (counters) {
        const qint64 rx = counters->at(0);
        const qint64 tx = counters->at(1);
        if (_lastSample && _lastRx && _lastTx) {
            const double dt = double(_lastSample->msecsTo(taken)) / 1000.0;
            if (dt > 0) {
                const double down = std::max(0.0, double(rx - *_lastRx) * 8 / 1'000'000 / dt);
                const double up = std::max(0.0, double(tx - *_lastTx) * 8 / 1'000'000 / dt);
                if (status() == VpnStatus::connected)
                    setSpeed(down, up);
            }
        }
        if (status() == VpnStatus::connected)
            setSessionBytes(rx, tx);
        _lastRx = rx;
        _lastTx = tx;
        _lastSample = taken;
    }
}

QCoro::Task<> WindowsVpnController::_sessionProbe(int session) {
    if (_parentalBlocksNow()) {
        // Failures from before the block must not add up with those after it.
        _watchdog.reset();
        co_return;
    }
    // Stays set through _onSessionDead, so a second probe cannot start while the first is still
    // reconnecting.
    if (_probing)
        co_return;
    _probing = true;
    QPointer<WindowsVpnController> self(this);
    const bool ok = co_await _carriesNow();
    if (!self)
        co_return;
    // The answer belongs to a session that has ended or is being replaced, so it is dropped
    // without being counted.
    if (session != _session || status() != VpnStatus::connected || _autoReconnecting) {
        _probing = false;
        co_return;
    }
    if (ok) {
        _watchdog.reset();
        // Lifts only the noTraffic state that _onSessionDead set; other health values are left as
        // they are.
        if (health() == TunnelHealth::noTraffic)
            setHealth(TunnelHealth::ok);
        _probing = false;
        co_return;
    }
    const bool dead = _watchdog.record(false);
    _log(QStringLiteral("сторож: проба не прошла (%1/%2)").arg(_watchdog.failures).arg(_watchdog.threshold));
    if (dead) {
        co_await _onSessionDead();
        if (!self)
            co_return;
    }
    _probing = false;
}

QCoro::Task<bool> WindowsVpnController::_carriesNow() {
    if (_missedReads >= 3) {
        _log(QStringLiteral("сторож: адаптера туннеля нет (%1 тиков)").arg(_missedReads));
        co_return false;
    }
    QPointer<WindowsVpnController> self(this);
    const std::optional<QString> seen = co_await _probes->traceIpViaRoutes();
    if (!self || !seen)
        co_return false;
    // The Russia-access rules send ordinary traffic directly, so the home address is expected there.
    if ((_russiaAccess && _deps.routing.mode() == RouteMode::smart) || !_baseV4 || *seen != *_baseV4)
        co_return true;
    _log(QStringLiteral("сторож: трафик идёт мимо туннеля (виден домашний IP)"));
    co_return false;
}

QCoro::Task<> WindowsVpnController::_onSessionDead() {
    if (status() != VpnStatus::connected || _autoReconnecting)
        co_return;
    _watchdog.reset();
    const std::optional<int> id = serverId();
    const bool autoServer = !id || *id == 0;
    const std::optional<QString> next = _entry ? _deps.entries.next(_entry, autoServer) : std::nullopt;
    if (!next) {
        _log(QStringLiteral("сторож: входы перебраны — нет трафика, повтор через минуту"));
        _event({.kind = Kind::watchdogNoTraffic, .reason = Reason::noTraffic, .ok = false});
        _reportVerdict(false, id);
        setHealth(TunnelHealth::noTraffic);
        _scheduleRetry();
        co_return;
    }
    _log(QStringLiteral("сторож: вход ") + *_entry + QStringLiteral(" не несёт трафик — перезаход на ") +
         *next);
    _reconnectReason = Reason::watchdog;
    _event({.kind = Kind::watchdogReconnect, .reason = Reason::nextEntry, .detail = *next});
    _retryEntry = next;
    _tier1Used = false;
    _tier2Used = false;
    _transport.reset();
    co_await _autoReconnect(id);
}

void WindowsVpnController::_scheduleRetry() {
    _armRetry([this] { _onWatchdogRetry(); });
}

QCoro::Task<> WindowsVpnController::_onWatchdogRetry() {
    if (status() != VpnStatus::connected || health() != TunnelHealth::noTraffic)
        co_return;
    QPointer<WindowsVpnController> self(this);
    _log(QStringLiteral("сторож: повтор — новый цикл перебора входов"));
    _event({.kind = Kind::watchdogReconnect, .reason = Reason::entriesExhausted});
    _disconnectReason = Reason::watchdog;
    // Taken before the disconnect, which clears it: the retry goes back to the same server.
    const int id = serverId().value_or(0);
    co_await disconnect();
    if (!self)
        co_return;
    co_await connect(id);
}

QCoro::Task<> WindowsVpnController::_reportVerdict(bool ok, std::optional<int> serverId) {
    const std::optional<QString> node = _routes->node();
    const std::optional<QString> exitIp = _exitIp;
    co_await _postVerdict(ok, serverId, node, exitIp);
}

QCoro::Task<> WindowsVpnController::_postVerdict(bool ok, std::optional<int> serverId,
                                                 std::optional<QString> node, std::optional<QString> exitIp) {
    if (!uid() || uid()->isEmpty() || !node)
        co_return;
    const exits::Verdict verdict{*uid(), *node, ok, serverId, exitIp};
    co_await _probes->postVerdict(verdict);
}

} // namespace mirvalo
