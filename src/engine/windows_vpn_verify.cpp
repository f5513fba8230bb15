// Exit verification, the 2-second monitor, the watchdog and the verdicts sent to the service.
#include "engine/windows_vpn_controller.h"

#include "api/api_directory.h"
#include "engine/core_session.h"
#include "engine/engine_commands.h"
#include "engine/entry_directory.h"
#include "engine/route_rules.h"
#include "engine/tcp_probe.h"
#include "engine/tun_adapters.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"

#include "platform/signal_wait.h"
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

namespace mirvalo {

namespace {

QString orNull(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

QString kindName(HttpError::Kind kind) {
    switch (kind) {
    case HttpError::Kind::ConnectTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpError::Kind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpError::Kind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpError::Kind::BadCertificate:
        return QStringLiteral("badCertificate");
    case HttpError::Kind::ConnectionError:
        return QStringLiteral("connectionError");
    case HttpError::Kind::BadResponse:
        return QStringLiteral("badResponse");
    case HttpError::Kind::Cancelled:
        return QStringLiteral("cancel");
    case HttpError::Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The underlying error of a failed probe or post, else its kind.
QString failureDetail(const HttpResult& result) {
    if (!result.error)
        return QStringLiteral("HTTP %1").arg(result.status());
    QString detail = result.error->message;
    if (detail.isEmpty())
        detail = kindName(result.error->kind);
    if (result.response)
        detail = QStringLiteral("HTTP %1 %2").arg(result.response->status).arg(detail);
    return detail;
}

// The value of the first "ip=" line of a trace answer; none when it is missing or empty.
std::optional<QString> traceIp(const QString& text) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("ip="))) {
            const QString ip = line.mid(3).trimmed();
            return ip.isEmpty() ? std::nullopt : std::optional<QString>(ip);
        }
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QString>> WindowsVpnController::_publicIp(bool v6) {
    QPointer<WindowsVpnController> self(this);
    const Ms limit = v6 ? _platform.timing.traceTimeoutV6 : _platform.timing.traceTimeoutV4;
    HttpRequest request;
    request.url = v6 ? _platform.endpoints.traceV6 : _platform.endpoints.traceV4;
    request.maxBody = kMaxProbeBytes;
    // A client of its own: no service headers go to the resolver.
    QNetworkAccessManager client;
    const HttpResult result =
        co_await performRequest(&client, request, {limit, limit}, _platform.endpoints.extraCaCertificates);
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        _log(QStringLiteral("publicIp(%1): отказ — ").arg(v6 ? QStringLiteral("v6") : QStringLiteral("v4")) +
             failureDetail(result));
        co_return std::nullopt;
    }
    co_return traceIp(QString::fromUtf8(result.body()));
}

QCoro::Task<bool> WindowsVpnController::_tunnelReachable() {
    co_return co_await tcpOpens(_platform.endpoints.tcpProbeHost, _platform.endpoints.tcpProbeTlsPort,
                                _platform.timing.tcpProbeTimeout);
}

QCoro::Task<bool> WindowsVpnController::_plainHttpCarries() {
    QPointer<WindowsVpnController> self(this);
    const QString host = _platform.endpoints.tcpProbeHost;
    const QByteArray request =
        "GET /cdn-cgi/trace HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\nConnection: close\r\n\r\n";
    const TcpAnswer answer = co_await tcpExchange(host, _platform.endpoints.tcpProbePlainPort, request,
                                                  _platform.timing.plainProbeConnectTimeout,
                                                  _platform.timing.probeReadTimeout, false);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        _log(QStringLiteral("plain-http проба: отказ — ") + answer.error);
        co_return false;
    }
    const QString head = QString::fromLatin1(answer.data.left(12)).trimmed();
    _log(QStringLiteral("plain-http проба: \"") + head + QLatin1Char('"'));
    co_return head.startsWith(QLatin1String("HTTP/"));
}

QCoro::Task<std::optional<QString>> WindowsVpnController::_traceIpViaRoutes() {
    const QString host = _platform.endpoints.tcpProbeHost;
    const QByteArray request = "GET /cdn-cgi/trace HTTP/1.1\r\nHost: " + host.toLatin1() +
                               "\r\nUser-Agent: mirvalo-probe\r\nConnection: close\r\n\r\n";
    const TcpAnswer answer = co_await tcpExchange(host, _platform.endpoints.tcpProbePlainPort, request,
                                                  _platform.timing.traceProbeConnectTimeout,
                                                  _platform.timing.probeReadTimeout, true);
    if (!answer.ok())
        co_return std::nullopt;
    const QString text = QString::fromLatin1(answer.data);
    if (!text.startsWith(QLatin1String("HTTP/")))
        co_return std::nullopt;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("ip="))) {
            const QString ip = line.mid(3).trimmed();
            co_return ip.isEmpty() ? QStringLiteral("http-ok") : ip;
        }
    }
    co_return QStringLiteral("http-ok");
}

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
        const bool reachable = co_await _tunnelReachable();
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
        const std::optional<QString> v4 = co_await _publicIp(false);
        if (!self)
            co_return outcome;
        std::optional<QString> v6;
        if (checkV6) {
            v6 = co_await _publicIp(true);
            if (!self)
                co_return outcome;
        }
        _log(QStringLiteral("verify #%1: v4=%2 v6=%3 (было v4=%4 v6=%5)")
                 .arg(attempt)
                 .arg(orNull(v4), orNull(v6), orNull(baseV4), orNull(baseV6)));
        if (checkV6 && v6 && v6 == baseV6) {
            outcome.failure = mt(QStringLiteral("vpn.leakV6"));
            co_return outcome;
        }
        if (v4) {
            if (baseV4 && *baseV4 == *v4) {
                outcome.failure = mt(QStringLiteral("vpn.noTunnel"));
                co_return outcome;
            }
            outcome.exitIp = v4;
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

    const bool plain = co_await _plainHttpCarries();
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

    if (outcome.noTraffic) {
        if (_entry) {
            if (const std::optional<QString> next = _deps.entries.next(_entry, autoServer)) {
                _log(QStringLiteral("fallback: вход ") + *_entry +
                     QStringLiteral(" не пропустил трафик — пробую ") + *next);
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
            co_await _autoReconnect(id);
            co_return;
        }
        if (!_tier2Used) {
            _tier2Used = true;
            _transport = QStringLiteral("xhttp");
            _log(QStringLiteral("fallback: тир 2 — та же страна по XHTTP"));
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
    }
    _postVerdict(false, id, node, std::nullopt);
    _endTeardown(done);
}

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
            const std::optional<int> ms = co_await _measurePing(*server);
            if (over())
                co_return;
            if (ms && status() == VpnStatus::connected)
                setPing(*ms);
        }
    }

    const std::optional<QList<qint64>> counters = co_await _readAdapterBytes();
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
        _lastRx = rx;
        _lastTx = tx;
        _lastSample = taken;
    }
}

QCoro::Task<std::optional<QList<qint64>>> WindowsVpnController::_readAdapterBytes() {
    const std::optional<int> tunIndex = _adapters->own();
    if (!tunIndex)
        co_return std::nullopt;
    QPointer<WindowsVpnController> self(this);
    const QString query = routes::adapterStatsQuery(*tunIndex);
    const CommandResult result =
        co_await _commands->powershell(query, CommandOptions::Encoding::SystemCodePage);
    if (!self || !result.started || result.timedOut)
        co_return std::nullopt;
    const QByteArray out = result.out.trimmed().toUtf8();
    if (out.isEmpty())
        co_return std::nullopt;
    const QJsonObject stats = QJsonDocument::fromJson(out).object();
    const QJsonValue rx = stats.value(QStringLiteral("ReceivedBytes"));
    const QJsonValue tx = stats.value(QStringLiteral("SentBytes"));
    if (!rx.isDouble() || !tx.isDouble())
        co_return std::nullopt;
    co_return QList<qint64>{rx.toInteger(), tx.toInteger()};
}

QCoro::Task<std::optional<int>> WindowsVpnController::_measurePing(QString ip) {
    QElapsedTimer timer;
    timer.start();
    const bool open = co_await tcpOpens(ip, _platform.endpoints.pingPort, _platform.timing.pingTimeout);
    if (!open)
        co_return std::nullopt;
    co_return int(timer.elapsed());
}

QCoro::Task<> WindowsVpnController::_sessionProbe(int session) {
    if (_parentalBlocksNow()) {
        _watchdog.reset();
        co_return;
    }
    if (_probing)
        co_return;
    _probing = true;
    QPointer<WindowsVpnController> self(this);
    const bool ok = co_await _carriesNow();
    if (!self)
        co_return;
    if (session != _session || status() != VpnStatus::connected || _autoReconnecting) {
        _probing = false;
        co_return;
    }
    if (ok) {
        _watchdog.reset();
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
    const std::optional<QString> seen = co_await _traceIpViaRoutes();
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
        _reportVerdict(false, id);
        setHealth(TunnelHealth::noTraffic);
        _scheduleRetry();
        co_return;
    }
    _log(QStringLiteral("сторож: вход ") + *_entry + QStringLiteral(" не несёт трафик — перезаход на ") +
         *next);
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
    QPointer<WindowsVpnController> self(this);
    const QJsonObject body{
        {QStringLiteral("uid"), *uid()},
        {QStringLiteral("node"), *node},
        {QStringLiteral("ok"), ok},
        {QStringLiteral("server_id"), serverId ? QJsonValue(*serverId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("exit"), ok && exitIp ? QJsonValue(*exitIp) : QJsonValue(QJsonValue::Null)},
    };
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(_deps.api.base() + QStringLiteral("/probe/client-verdict"));
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.contentType = "application/json";
    // A client of its own: the verdict carries no session headers.
    QNetworkAccessManager client;
    const Ms limit = _platform.timing.verdictTimeout;
    const HttpResult result =
        co_await performRequest(&client, request, {limit, limit}, _platform.endpoints.extraCaCertificates);
    if (!self)
        co_return;
    if (result.ok()) {
        _log(QStringLiteral("вердикт клиента: node=%1 ok=%2 — отправлен")
                 .arg(*node, ok ? QStringLiteral("true") : QStringLiteral("false")));
    } else {
        _log(QStringLiteral("вердикт клиента не ушёл: ") + failureDetail(result));
    }
}

} // namespace mirvalo
