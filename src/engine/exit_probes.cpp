/*
 * Asks small questions of the network, such as which address a trace sees, whether a connection
 * opens and how long that takes, and also reads adapter counters and posts a verdict. Each method
 * awaits one helper under a limit from the platform's timing and turns failure into none, false or
 * a log line instead of passing an error on. Reading trace text and building the verdict body is
 * left to the functions in exits. The methods need no order among themselves, and those that use a
 * member after the wait check a QPointer first.
 */
#include "engine/exit_probes.h"

#include "api/api_directory.h"
#include "engine/engine_commands.h"
#include "engine/route_rules.h"
#include "engine/tcp_probe.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>

namespace mirvalo {

ExitProbes::ExitProbes(Platform platform, EngineCommands& commands, ApiDirectory& api, QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _commands(commands)
    , _api(api) {}

QCoro::Task<std::optional<QString>> ExitProbes::publicIp(bool v6) {
    QPointer<ExitProbes> self(this);
    // The flag picks the limit here and the URL below, so each address family runs on its own time
    // budget.
    const Ms limit = v6 ? _platform.timing.traceTimeoutV6 : _platform.timing.traceTimeoutV4;
    HttpRequest request;
    request.url = v6 ? _platform.endpoints.traceV6 : _platform.endpoints.traceV4;
    request.maxBody = kMaxProbeBytes;
    // A client of its own: no service headers go to the resolver.
    QNetworkAccessManager client;
    // The client lives in the coroutine's frame, so its pointer stays valid across the wait, and
    // its connections go when the probe returns.
    const HttpResult result =
        co_await performRequest(&client, request, {limit, limit}, _platform.endpoints.extraCaCertificates);
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        _commands.log(
            QStringLiteral("publicIp(%1): отказ — ").arg(v6 ? QStringLiteral("v6") : QStringLiteral("v4")) +
            exits::failureDetail(result));
        co_return std::nullopt;
    }
    // A successful answer without an "ip=" value also gives none, and that case is not logged.
    co_return exits::traceIp(QString::fromUtf8(result.body()));
}

QCoro::Task<bool> ExitProbes::tunnelReachable() {
    co_return co_await tcpOpens(_platform.endpoints.tcpProbeHost, _platform.endpoints.tcpProbeTlsPort,
                                _platform.timing.tcpProbeTimeout);
}

QCoro::Task<bool> ExitProbes::plainHttpCarries() {
    QPointer<ExitProbes> self(this);
    const QString host = _platform.endpoints.tcpProbeHost;
    // The empty line at the end closes the header block; without it the server would go on waiting
    // for more headers.
    const QByteArray request =
        "GET /cdn-cgi/trace HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\nConnection: close\r\n\r\n";
    const TcpAnswer answer = co_await tcpExchange(host, _platform.endpoints.tcpProbePlainPort, request,
                                                  _platform.timing.plainProbeConnectTimeout,
                                                  _platform.timing.probeReadTimeout, false);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        _commands.log(QStringLiteral("plain-http проба: отказ — ") + answer.error);
        co_return false;
    }
    // Twelve bytes hold the version and the status, as in "HTTP/1.1 200" (8 + 1 + 3); a shorter
    // answer is used as it is.
    const QString head = QString::fromLatin1(answer.data.left(12)).trimmed();
    _commands.log(QStringLiteral("plain-http проба: \"") + head + QLatin1Char('"'));
    // Any status passes, an error or a redirect too: the question is whether plain HTTP gets
    // through, not what the server thinks of the request.
    co_return head.startsWith(QLatin1String("HTTP/"));
}

QCoro::Task<std::optional<QString>> ExitProbes::traceIpViaRoutes() {
    const QString host = _platform.endpoints.tcpProbeHost;
    const QByteArray request = "GET /cdn-cgi/trace HTTP/1.1\r\nHost: " + host.toLatin1() +
                               "\r\nUser-Agent: mirvalo-probe\r\nConnection: close\r\n\r\n";
    const TcpAnswer answer = co_await tcpExchange(host, _platform.endpoints.tcpProbePlainPort, request,
                                                  _platform.timing.traceProbeConnectTimeout,
                                                  _platform.timing.probeReadTimeout, true);
    // Nothing here uses a member after the wait, so no QPointer is needed; adding a log call would
    // require one.
    if (!answer.ok())
        co_return std::nullopt;
    co_return exits::seenThroughTrace(QString::fromLatin1(answer.data));
}

QCoro::Task<std::optional<int>> ExitProbes::measurePing(QString ip) {
    // Started before the connect so that the whole wait is counted; QElapsedTimer uses a monotonic
    // clock where the system has one, so setting the clock does not distort the result.
    QElapsedTimer timer;
    timer.start();
    const bool open = co_await tcpOpens(ip, _platform.endpoints.pingPort, _platform.timing.pingTimeout);
    if (!open)
        co_return std::nullopt;
    co_return int(timer.elapsed());
}

QCoro::Task<std::optional<QList<qint64>>> ExitProbes::readAdapterBytes(int tunIndex) {
    QPointer<ExitProbes> self(this);
    const QString query = routes::adapterStatsQuery(tunIndex);
    const CommandResult result =
        co_await _commands.powershell(query, CommandOptions::Encoding::SystemCodePage);
    // The exit code is not consulted: whether the output parses decides below.
    if (!self || !result.started || result.timedOut)
        co_return std::nullopt;
    const QByteArray out = result.out.trimmed().toUtf8();
    if (out.isEmpty())
        co_return std::nullopt;
    // Text that is not a JSON object, an array included, becomes an empty object here, so both
    // values are undefined and the number check returns none.
    // {"ReceivedBytes":1200,"SentBytes":300} gives [1200, 300].
    const QJsonObject stats = QJsonDocument::fromJson(out).object();
    const QJsonValue rx = stats.value(QStringLiteral("ReceivedBytes"));
    const QJsonValue tx = stats.value(QStringLiteral("SentBytes"));
    if (!rx.isDouble() || !tx.isDouble())
        co_return std::nullopt;
    // Read as 64-bit values, since byte counters outgrow a 32-bit int after 2 GiB. The order,
    // received then sent, is all that tells callers which is which.
    co_return QList<qint64>{rx.toInteger(), tx.toInteger()};
}

// Failure is only logged: there is no retry, and the caller gets no result to act on.
QCoro::Task<> ExitProbes::postVerdict(exits::Verdict verdict) {
    QPointer<ExitProbes> self(this);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(_api.base() + QStringLiteral("/probe/client-verdict"));
    request.body = exits::verdictBody(verdict);
    request.contentType = "application/json";
    // A client of its own: the verdict carries no session headers.
    QNetworkAccessManager client;
    const Ms limit = _platform.timing.verdictTimeout;
    const HttpResult result =
        co_await performRequest(&client, request, {limit, limit}, _platform.endpoints.extraCaCertificates);
    if (!self)
        co_return;
    if (result.ok()) {
        _commands.log(QStringLiteral("вердикт клиента: node=%1 ok=%2 — отправлен")
                          .arg(verdict.node, verdict.ok ? QStringLiteral("true") : QStringLiteral("false")));
    } else {
        _commands.log(QStringLiteral("вердикт клиента не ушёл: ") + exits::failureDetail(result));
    }
}

} // namespace mirvalo
