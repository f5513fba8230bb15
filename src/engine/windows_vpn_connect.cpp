// Connect and disconnect: the session counter, cancellation, rollback and the error retry.
#include "engine/windows_vpn_controller.h"

#include "api/api_directory.h"
#include "auth/device_id.h"
#include "engine/bypass_set.h"
#include "engine/core_session.h"
#include "engine/entry_directory.h"
#include "engine/exit_probes.h"
#include "engine/journal_store.h"
#include "engine/tun_adapters.h"
#include "i18n/mstrings.h"
#include "mcore/mcore_api.h"

#include <QElapsedTimer>
#include <QUrl>

namespace mirvalo {

using Kind = ConnectionEvent::Kind;
using Reason = ConnectionEvent::Reason;

namespace {

QString orNull(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

// A failed service request as the log shows it: its status and the kind of failure. Never the
// network stack's message: it quotes the URL, whose query carries the account and device ids.
QString requestFailure(const HttpResult& result) {
    QString text = result.error ? result.error->kindName() : QStringLiteral("request failed");
    if (result.response) {
        text = QStringLiteral("HTTP %1 %2").arg(result.response->status).arg(text);
        // Cut to 200 bytes so that a long error page cannot fill the log.
        const QByteArray body = result.response->body.left(200).trimmed();
        if (!body.isEmpty())
            text += QStringLiteral(": ") + QString::fromUtf8(body);
    }
    return text;
}

// The detached half of unlessCancelled: it runs the step to its end whether or not somebody still
// waits, and its shared pointers keep the answer and the signal alive until then. The answer is
// stored before finish(), because finish() wakes the waiter that reads it.
template <typename T>
QCoro::Task<> keepAnswer(QCoro::Task<T> step, std::shared_ptr<std::optional<T>> answer,
                         std::shared_ptr<PendingStep> settled) {
    T value = co_await step;
    *answer = std::move(value);
    settled->finish();
}

// Awaits a network step of the connect of `session` unless a disconnect or a new connect moves the
// counter first: a cancel never waits for the network, only for a native call already running.
// None when cancelled (the step ends by itself and its answer is dropped) or past `limit`.
template <typename T>
QCoro::Task<std::optional<T>> unlessCancelled(WindowsVpnController* engine, int session, QCoro::Task<T> step,
                                              Ms limit) {
    QPointer<WindowsVpnController> self(engine);
    auto answer = std::make_shared<std::optional<T>>();
    auto settled = std::make_shared<PendingStep>();
    // Queued: the disconnect that moved the counter goes on to wait for this connect first.
    QObject::connect(engine, &WindowsVpnController::sessionMoved, settled.get(), &PendingStep::finish,
                     Qt::QueuedConnection);
    keepAnswer(std::move(step), answer, settled);
    const bool settledInTime = co_await settled->wait(limit);
    // The wait ends alike for an answer and for a cancel, so the session number tells them apart.
    // An answer that arrived together with a cancel is dropped too.
    if (!self || !settledInTime || self->session() != session)
        co_return std::nullopt;
    co_return *answer;
}

} // namespace

// Runs one attempt at a time; a call during another attempt returns without touching anything. It
// waits for teardowns, checks the account, leaves the work to _connectSteps and turns a failure or
// an exception from there into a status. Once `done` exists, each way out finishes it, since a
// disconnect may be waiting on it.
QCoro::Task<void> WindowsVpnController::connect(int serverId, bool keepBypass) {
    if (_connecting) {
        _log(QStringLiteral("connect: подключение уже идёт — игнор повторного запуска"));
        co_return;
    }
    QPointer<WindowsVpnController> self(this);
    _connecting = true;
    _adapters->setOwn(std::nullopt);
    // Held locally as well as in the member: when the controller is gone its members are out of
    // reach, but those who wait still have to be released.
    const auto done = std::make_shared<PendingStep>();
    _connectDone = done;
    setServerId(serverId);
    // The error retry passes through here too, since it runs with _autoReconnecting down. Only the
    // engine's own reconnect keeps the transport and the entry chosen for it.
    if (!_autoReconnecting) {
        // A connect that the user started begins every fallback afresh.
        _tier1Used = false;
        _tier2Used = false;
        _transport.reset();
        _retryEntry.reset();
        _cancelRetry();
        _deps.entries.resetCycle();
    }
    _verified = false;
    _watchdog.reset();
    _missedReads = 0;
    // This number is the attempt's identity. If it is 5 and a disconnect moves the counter on, the
    // later comparisons with _session fail and the attempt rolls itself back.
    const int session = _moveSession();
    _log(QStringLiteral("=== connect(server=%1, transport=%2%3) ===")
             .arg(serverId)
             .arg(_transport.value_or(QStringLiteral("tcp")),
                  _autoReconnecting ? QStringLiteral(", auto") : QString()));
    _event({.kind = Kind::connectStarted,
            .reason = _autoReconnecting ? Reason::engine
                      : _errorRetrying  ? Reason::errorRetry
                                        : Reason::none,
            .detail = _transport.value_or(QStringLiteral("tcp")),
            .session = session});

    // A disconnect still tearing down would stop the core this connect is about to start.
    const QList<std::shared_ptr<PendingStep>> teardowns = _teardowns;
    // Walks a copy, as disconnects may begin or end during the waits. One that begins now is not
    // in the copy, which matters because it waits for this connect in turn. The result of the wait
    // is ignored: after the limit the connect goes on.
    for (const std::shared_ptr<PendingStep>& teardown : teardowns) {
        co_await teardown->wait(_platform.timing.engineWaitLimit);
        if (!self) {
            done->finish();
            co_return;
        }
    }

    // A disconnect arrived during the waits. No error is shown, because the status now belongs to
    // that disconnect.
    if (session != _session) {
        co_await _abortedDuringConnect(session);
        if (!self) {
            done->finish();
            co_return;
        }
    } else if (!uid() || uid()->isEmpty()) {
        _log(QStringLiteral("нет uuid аккаунта"));
        setStatus(VpnStatus::error, {.error = mt(QStringLiteral("vpn.noAccount"))});
        _event({.kind = Kind::failed, .reason = Reason::noAccount, .ok = false, .session = session});
    } else {
        setStatus(VpnStatus::connecting);
        std::optional<ConnectFailure> failure;
        try {
            failure = co_await _connectSteps(serverId, keepBypass, session);
        } catch (const std::exception& e) {
            // Without a response attached, an exception cannot be taken for a service refusal
            // below.
            failure = ConnectFailure{QString::fromUtf8(e.what()), std::nullopt};
        }
        if (!self) {
            done->finish();
            co_return;
        }
        if (failure) {
            _log(QStringLiteral("connect EXC: ") + failure->text);
            // A recognised refusal stops the automatic retry. Other failures arm it, but only for
            // an attempt that the engine began; a failed connect of the user stays an error. A
            // failure of a cancelled attempt is logged and otherwise silent.
            if (failure->response && handleEvicted(*failure->response)) {
                _cancelRetry();
                _event({.kind = Kind::failed,
                        .reason = evictedFrom(*failure->response) ? Reason::evicted : Reason::serviceRefused,
                        .ok = false,
                        .session = session});
            } else if (session == _session) {
                setStatus(VpnStatus::error, {.error = mt(QStringLiteral("vpn.connectFailed"))});
                _event(
                    {.kind = Kind::failed, .reason = Reason::connectFailed, .ok = false, .session = session});
                if (_autoReconnecting || _errorRetrying)
                    _scheduleErrorRetry(serverId);
            }
        }
    }

    // Lowered before finish(), so that code resuming on `done` finds the way free for another
    // connect.
    _connecting = false;
    if (_connectDone == done)
        _connectDone.reset();
    done->finish();
}

// Goes through base addresses, configuration, core, adapter and routes in that order. After an
// await it makes sure that the controller still exists before using members, and at the session
// checks a moved counter leads to a rollback. None means connected, cancelled or already reported
// through _failConnect; a ConnectFailure is left for connect() to report.
QCoro::Task<std::optional<WindowsVpnController::ConnectFailure>>
WindowsVpnController::_connectSteps(int serverId, bool keepBypass, int session) {
    QPointer<WindowsVpnController> self(this);
    const auto gone = [&] { return !self; };
    // Each step's duration, for the connection's story.
    const qint64 began = _platform.clock.steadyMs();
    qint64 stepStart = began;
    // Yields the time since the previous lap and starts the next: with stepStart 1000 and the
    // clock at 1450 it gives 450 and stores 1450. A bare lap() discards time that belongs to no
    // reported step.
    const auto lap = [&] {
        const qint64 now = _platform.clock.steadyMs();
        return now - std::exchange(stepStart, now);
    };

    // The previous bypass set: wait for its removal, or judge what an earlier run left.
    if (!keepBypass) {
        // The adapter name read here is what the previous connect left; this attempt chooses its
        // own later, in _prepareConfiguration.
        co_await _bypass->settleBeforeConnect(!_sockoptIface);
        if (gone())
            co_return std::nullopt;
    }

    // The public addresses before the tunnel, both at once.
    const Ms waitLimit = _platform.timing.engineWaitLimit;
    // A QCoro task starts running when it is created, so the two waits overlap: probes of 2 and 3
    // seconds take about 3, not 5.
    auto v4Probe = unlessCancelled(this, session, _probes->publicIp(false), waitLimit);
    auto v6Probe = unlessCancelled(this, session, _probes->publicIp(true), waitLimit);
    const std::optional<std::optional<QString>> v4Answer = co_await v4Probe;
    if (gone())
        co_return std::nullopt;
    const std::optional<std::optional<QString>> v6Answer = co_await v6Probe;
    if (gone())
        co_return std::nullopt;
    if (_cancelled(session)) {
        const bool rolledBack = co_await _abortedDuringConnect(session);
        Q_UNUSED(rolledBack);
        co_return std::nullopt;
    }
    // The outer optional is empty when the probe passed the limit, the inner one when it found no
    // address. Both end as "no address", which does not stop the connect.
    const std::optional<QString> v4 = v4Answer.value_or(std::nullopt);
    const std::optional<QString> v6 = v6Answer.value_or(std::nullopt);
    _baseV4 = v4;
    _baseV6 = v6;
    _log(QStringLiteral("базовый публичный IP: v4=") + orNull(v4) + QStringLiteral(" v6=") + orNull(v6));

    // The configuration.
    lap();
    const QString device = _deps.deviceId.get();
    const QString account = uid().value_or(QString());
    const QPointer<WindowsVpnController> owner(this);
    // A named function, not a temporary: GCC destroys temporaries of an awaited expression twice.
    const ApiDirectory::UrlForBase urlFor = [owner, account, serverId, device](const QString& base) {
        // A cancelled request runs on and may outlive the controller; the weak pointer then yields
        // an empty URL instead of a call on a destroyed object.
        return owner ? QUrl(owner->_confUrl(account, serverId, device, base)) : QUrl();
    };
    auto request = _deps.api.getString(urlFor, nullptr, kMaxConfigBytes);
    auto requestUnlessCancelled = unlessCancelled(this, session, std::move(request), waitLimit);
    const std::optional<HttpResult> reply = co_await requestUnlessCancelled;
    if (gone())
        co_return std::nullopt;
    // No reply has two causes. A moved session is rolled back and stays silent; otherwise the wait
    // limit has passed, and that becomes a failure for connect() to show.
    if (!reply) {
        const bool rolledBack = co_await _abortedDuringConnect(session);
        if (rolledBack || gone())
            co_return std::nullopt;
        co_return ConnectFailure{QStringLiteral("conf: no answer within the engine's wait limit"),
                                 std::nullopt};
    }
    const HttpResult& answer = *reply;
    if (!answer.ok())
        co_return ConnectFailure{requestFailure(answer), answer};
    const QString body = QString::fromUtf8(answer.body());
    const int status = answer.status();
    // Only a usable configuration settles the take-back. After an empty body or another status the
    // request for it stays up for the next attempt.
    if (status == 200 && !body.isEmpty())
        confOk();
    _log(QStringLiteral("conf: http %1, %2 байт%3")
             .arg(status)
             .arg(body.size())
             .arg(_deps.api.index() != 0 ? QStringLiteral(" (резервный адрес API)") : QString()));
    _event({.kind = Kind::configFetched,
            .ok = status == 200 && !body.isEmpty(),
            .durationMs = lap(),
            .detail = QString::number(status),
            .session = session});
    if (status != 200 || body.isEmpty()) {
        _failConnect(session, mt(QStringLiteral("vpn.noConfig")), Reason::noConfig);
        co_return std::nullopt;
    }

    const PreparedConfig prepared = co_await _prepareConfiguration(body, serverId);
    if (gone())
        co_return std::nullopt;
    if (!prepared.text) {
        _failConnect(session, prepared.refusal, Reason::configRefused);
        co_return std::nullopt;
    }
    const QString configuration = *prepared.text;
    // The last session check before the core is started. A cancel that comes later waits for the
    // native call to return and is caught at the next check.
    const bool abortedBeforeCore = co_await _abortedDuringConnect(session);
    if (abortedBeforeCore)
        co_return std::nullopt;
    if (gone())
        co_return std::nullopt;
    lap();

    // The core, on its own thread: the window keeps drawing while it starts.
    co_await _core->setAssetOnce();
    if (gone())
        co_return std::nullopt;
    const McoreResult started = co_await _core->start(configuration);
    if (gone())
        co_return std::nullopt;
    _event({.kind = Kind::coreStarted,
            .ok = started.ok(),
            .durationMs = lap(),
            .detail = started.ok() ? QString() : started.text,
            .session = session});
    if (!started.ok()) {
        // A busy core gets its own message and reason; for other failures the message carries the
        // core's text.
        const bool busy = started.kind == McoreResult::Kind::busy;
        _failConnect(session,
                     busy ? mt(QStringLiteral("vpn.coreBusy"))
                          : mt(QStringLiteral("vpn.coreFailed"), {{QStringLiteral("e"), started.text}}),
                     busy ? Reason::coreBusy : Reason::coreFailed);
        co_return std::nullopt;
    }
    // A disconnect while the core was starting.
    const bool abortedDuringCore = co_await _abortedDuringConnect(session);
    if (abortedDuringCore)
        co_return std::nullopt;
    if (gone())
        co_return std::nullopt;

    // The adapter: clear what earlier runs left, then see which one appears.
    co_await _adapters->dropStale(-1);
    if (gone())
        co_return std::nullopt;
    co_await _adapters->dropOrphanRoutes();
    if (gone())
        co_return std::nullopt;
    const QList<int> before = co_await _adapters->list();
    if (gone())
        co_return std::nullopt;
    const McoreResult tun = co_await _core->startTun();
    if (gone())
        co_return std::nullopt;
    if (!tun.ok()) {
        const bool busy = tun.kind == McoreResult::Kind::busy;
        _failConnect(session,
                     busy ? mt(QStringLiteral("vpn.coreBusy"))
                          : mt(QStringLiteral("vpn.tunFailed"), {{QStringLiteral("e"), tun.text}}),
                     busy ? Reason::coreBusy : Reason::tunFailed);
        co_return std::nullopt;
    }
    // A disconnect while the adapter was coming up: it waited for the adapter, which goes now.
    const bool abortedBeforeRoutes = co_await _abortedDuringConnect(session);
    if (abortedBeforeRoutes)
        co_return std::nullopt;
    if (gone())
        co_return std::nullopt;

    const std::optional<int> own = co_await _adapters->identify(before);
    if (gone())
        co_return std::nullopt;
    _adapters->setOwn(own);
    if (!own) {
        _log(QStringLiteral("tun: свой адаптер не опознан — отказываюсь подключаться"));
        // The core is running by now, so it is stopped before the error is shown.
        co_await _core->stop();
        if (gone())
            co_return std::nullopt;
        _failConnect(session, mt(QStringLiteral("vpn.tunStale")), Reason::tunStale);
        co_return std::nullopt;
    }
    _log(QStringLiteral("tun: свой адаптер ifIndex=%1").arg(*own));
    _event({.kind = Kind::adapterFound,
            .durationMs = lap(),
            .detail = QString::number(*own),
            .session = session});
    // Not awaited: the connect goes on while leftovers are removed beside it, this time sparing
    // the session's own adapter.
    _adapters->dropStale(*own);

    const bool abortedDuringRoutes = co_await _abortedDuringConnect(session);
    if (abortedDuringRoutes)
        co_return std::nullopt;
    if (gone())
        co_return std::nullopt;
    lap();
    // Yields the message to show on failure, none on success.
    const std::optional<QString> failed = co_await _routes->bringUp(configuration);
    if (gone())
        co_return std::nullopt;
    _event({.kind = Kind::routesLaid,
            .ok = !failed,
            .durationMs = lap(),
            .detail = _routes->node().value_or(QString()),
            .session = session});
    if (failed) {
        _log(QStringLiteral("routes FAILED: ") + *failed);
        // Undone in the reverse order of building, routes first and then the core. The argument is
        // false because no disconnect follows by itself to remove the bypass set.
        co_await _tearDownRoutes(false);
        if (gone())
            co_return std::nullopt;
        co_await _core->stop();
        if (gone())
            co_return std::nullopt;
        _failConnect(session, *failed, Reason::routesFailed);
        co_return std::nullopt;
    }
    if (gone())
        co_return std::nullopt;
    const bool abortedAfterRoutes = co_await _abortedDuringConnect(session);
    if (abortedAfterRoutes)
        co_return std::nullopt;
    if (gone())
        co_return std::nullopt;

    _log(QStringLiteral("=== connected ==="));
    // No await lies between the last session check and this line, so a cancelled connect cannot
    // show itself as connected. The details come after the status.
    setStatus(VpnStatus::connected, {.ping = 0});
    // The pinned entry is preferred, then the node that the routes lead to; the text is empty when
    // neither is known.
    setEntryPoint(_entry.value_or(_routes->node().value_or(QString())), _transport.value_or(QString()));
    setConnectedSince(_platform.clock.now());
    _event({.kind = _autoReconnecting ? Kind::reconnected : Kind::connected,
            .reason = _autoReconnecting ? _reconnectReason : Reason::none,
            .durationMs = _platform.clock.steadyMs() - began,
            .detail = _entry.value_or(_routes->node().value_or(QString())),
            .session = session});
    _startMonitor();
    _verifyExitInBackground(session);
    if (_sockoptIface) {
        _log(QStringLiteral("bypass: не нужен — direct уходит через sockopt"));
    } else if (keepBypass) {
        _log(QStringLiteral("bypass: набор сохранён с прошлой страны — не раскладываю заново"));
    } else {
        // The Russia flag was set by _prepareConfiguration for this server. The call is not
        // awaited, as the tunnel already counts as connected.
        _bypass->startLaying(session, _russiaAccess);
    }
    co_return std::nullopt;
}

// Speaks only for the session in force; for a cancelled attempt it does nothing. It rolls nothing
// back, so callers first stop what they have to. Since _connectSteps then ends with none,
// connect() neither reports the failure twice nor arms the error retry.
void WindowsVpnController::_failConnect(int session, const QString& message, Reason reason) {
    if (session != _session)
        return;
    setStatus(VpnStatus::error, {.error = message});
    _event({.kind = Kind::failed, .reason = reason, .ok = false, .session = session});
}

QCoro::Task<void> WindowsVpnController::disconnect(bool keepBypass) {
    QPointer<WindowsVpnController> self(this);
    // A retry left armed would bring the tunnel back up after the user had switched it off.
    if (!_autoReconnecting)
        _cancelRetry();
    // Takes the reason that the caller left and puts the default back, so one reason serves one
    // disconnect: after switchTo's countrySwitch the next plain call reads userAsked. This happens
    // before the first await, so that no other disconnect can use it up.
    const Reason why = std::exchange(_disconnectReason, Reason::userAsked);
    // Taken before the counter moves and the server id is cleared, because the final event
    // describes the session that ends here.
    const int ended = _session;
    const int endedServer = serverId().value_or(-1);
    const qint64 began = _platform.clock.steadyMs();
    _moveSession();
    // Registered before the first await, so that a connect started meanwhile finds this teardown
    // and waits for it.
    const std::shared_ptr<PendingStep> done = _beginTeardown();
    _log(QStringLiteral("=== disconnect") +
         (keepBypass ? QStringLiteral(" (смена страны, bypass сохраняем)") : QString()) +
         QStringLiteral(" ==="));
    _stopMonitor();
    setStatus(VpnStatus::disconnecting);

    // The moved counter makes a running connect roll itself back at its next check.
    if (const std::shared_ptr<PendingStep> running = _connectDone) {
        _log(QStringLiteral("disconnect: жду сворачивания незавершённого connect"));
        // The wait is bounded: past the limit the teardown goes ahead even though the connect has
        // not ended.
        co_await running->wait(_platform.timing.engineWaitLimit);
        if (!self) {
            done->finish();
            co_return;
        }
    }

    // Needed even after a connect rolled itself back, because that rollback keeps the bypass set
    // and leaves the decision about it to this call.
    co_await _tearDownRoutes(keepBypass);
    if (!self) {
        done->finish();
        co_return;
    }
    QElapsedTimer timer;
    timer.start();
    co_await _core->stop();
    if (!self) {
        done->finish();
        co_return;
    }
    _log(QStringLiteral("ядро остановлено за %1 мс").arg(timer.elapsed()));

    // Does not notify by itself; the status change below announces it.
    setServerId(std::nullopt);
    setSpeed(0, 0);
    setStatus(VpnStatus::disconnected, {.ping = 0});
    _log(QStringLiteral("=== disconnected ==="));
    _event({.kind = Kind::disconnected,
            .reason = why,
            .durationMs = _platform.clock.steadyMs() - began,
            .serverId = endedServer,
            .session = ended});
    // Comes last, so that a connect waiting on this teardown sets its own status after
    // "disconnected" and is not overwritten by it.
    _endTeardown(done);
}

QCoro::Task<void> WindowsVpnController::disconnectForSignOut() {
    QPointer<WindowsVpnController> self(this);
    // Cleared first: a connect that starts during the teardown then stops at the account check.
    setUid(std::nullopt);
    dismissEvicted();
    // Read before _cancelRetry() ends the very retry it looks for. An armed retry or an unfinished
    // teardown counts as activity even when the status already says disconnected.
    const bool retryArmed = _retryTimer != nullptr;
    _cancelRetry();
    const bool up = status() != VpnStatus::disconnected || _connecting || retryArmed || _core->started() ||
                    !_teardowns.isEmpty();
    if (!up)
        co_return;
    _disconnectReason = Reason::signOut;
    co_await disconnect();
    if (!self)
        co_return;
    // A disconnect that was already running when the sign-out came ends too.
    const QList<std::shared_ptr<PendingStep>> teardowns = _teardowns;
    for (const std::shared_ptr<PendingStep>& teardown : teardowns) {
        // A teardown that outlasts the limit ends the waiting for the remaining ones too.
        const bool ended = co_await teardown->wait(_platform.timing.engineWaitLimit);
        if (!self || !ended)
            co_return;
    }
}

QCoro::Task<void> WindowsVpnController::toggle(int serverId) {
    // Connecting counts as on, so a second press cancels the attempt. While a disconnect is
    // running the press connects, and connect() waits for that teardown.
    if (status() == VpnStatus::connected || status() == VpnStatus::connecting)
        co_await disconnect();
    else
        co_await connect(serverId);
}

QCoro::Task<void> WindowsVpnController::switchTo(int serverId) {
    QPointer<WindowsVpnController> self(this);
    // Read before the disconnect can change it and passed to both calls, so that the set which the
    // disconnect leaves in place is not laid again by the connect.
    const bool keep = _bypass->active();
    if (status() == VpnStatus::connected || status() == VpnStatus::connecting) {
        _disconnectReason = Reason::countrySwitch;
        co_await disconnect(keep);
        if (!self)
            co_return;
    }
    co_await connect(serverId, keep);
}

// Yields false at once while the session is in force. Otherwise it removes the routes, stops the
// core and yields true, and the caller just leaves. The answer is true even if the controller was
// destroyed on the way, so callers can test it before looking at their own pointer.
QCoro::Task<bool> WindowsVpnController::_abortedDuringConnect(int session) {
    if (session == _session)
        co_return false;
    QPointer<WindowsVpnController> self(this);
    _log(QStringLiteral("connect: сессия отменена — сворачиваюсь, «подключено» не показываю"));
    // The bypass set is left to the disconnect that moved the counter.
    co_await _tearDownRoutes(true);
    if (self)
        co_await _core->stop();
    co_return true;
}

QCoro::Task<> WindowsVpnController::_autoReconnect(std::optional<int> serverId) {
    QPointer<WindowsVpnController> self(this);
    // The current server wins, then the argument, then 0. Read here because the disconnect below
    // clears the server id.
    const int id = this->serverId().value_or(serverId.value_or(0));
    const bool keep = _bypass->active();
    // While this is up, connect() keeps the fallbacks already chosen, disconnect() leaves an armed
    // retry alone, and a failed attempt may arm a retry.
    _autoReconnecting = true;
    _disconnectReason = Reason::engine;
    co_await disconnect(keep);
    if (!self)
        co_return;
    _reportVerdict(false, serverId);
    co_await connect(id, keep);
    if (!self)
        co_return;
    _autoReconnecting = false;
}

void WindowsVpnController::_scheduleErrorRetry(int serverId) {
    _log(QStringLiteral("connect: автоматическое подключение не удалось — повтор через минуту"));
    _armRetry([this, serverId] { _onErrorRetry(serverId); });
}

// The status is checked when the timer fires: if something else has moved it away from error,
// nothing is left to retry. The flag stays up for the whole connect, so that a failure which
// connect() reports itself arms the next retry. The bypass set is not kept.
QCoro::Task<> WindowsVpnController::_onErrorRetry(int serverId) {
    if (status() != VpnStatus::error)
        co_return;
    QPointer<WindowsVpnController> self(this);
    _log(QStringLiteral("connect: повтор после ошибки подключения"));
    _errorRetrying = true;
    co_await connect(serverId);
    if (self)
        _errorRetrying = false;
}

} // namespace mirvalo
