/*
 * Holds the tunnel's observable state and turns the service's refusals into it. The setters
 * defined here compare the new value with the stored one and emit one of three signals on a
 * change; setStatus is the exception and emits on each call. A status other than connected also
 * resets the health and the session's details, so details set earlier are lost at that point. The
 * eviction notice is kept apart from the error text: it outlives status changes until it is
 * dismissed, reclaimed or a configuration arrives.
 */
#include "engine/vpn_controller.h"

#include "api/api_values.h"
#include "diag/diag_log.h"
#include "i18n/mstrings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace mirvalo {

namespace {

// The body of a failed request that carries a response with `status`, as a JSON object; none for
// anything else (no response, another status, a body that is not a JSON object).
std::optional<QJsonObject> refusalBody(const HttpResult& failure, int status) {
    if (failure.ok() || !failure.response || failure.response->status != status)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(failure.response->body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool hasDetail(const HttpResult& failure, int status, const QString& detail) {
    const auto body = refusalBody(failure, status);
    // A missing key gives an undefined value, which equals no string, so it needs no check of its
    // own.
    return body && body->value(QStringLiteral("detail")) == detail;
}

} // namespace

// The sink holds the log weakly: lines written after the log is destroyed are dropped instead of
// reaching a dead object.
VpnController::VpnController(DiagLog& diag, QObject* parent)
    : VpnController(
          [log = QPointer<DiagLog>(&diag)](const QString& text, bool urgent) {
              if (log)
                  log->add(text, urgent);
          },
          parent) {}

VpnController::VpnController(DiagSink diag, QObject* parent)
    : QObject(parent)
    , _diag(std::move(diag)) {}

void VpnController::diag(const QString& text, bool urgent) const {
    if (_diag)
        _diag(text, urgent);
}

void VpnController::setStatus(VpnStatus status, StatusExtras extras) {
    // Compared before the members are overwritten below. Going from connecting to error with the
    // text X writes the urgent line "status error err=X"; the same call again writes nothing.
    if (status != _status || (extras.error && extras.error != _error)) {
        QString line = QStringLiteral("status ") + vpnStatusName(status);
        if (extras.error)
            line += QStringLiteral(" err=") + *extras.error;
        diag(line, extras.error.has_value());
    }
    _status = status;
    // Unlike the error, the ping survives a call that does not name it.
    if (extras.ping)
        _ping = *extras.ping;
    _error = std::move(extras.error);
    // The new status is already stored when clearDetails emits, so a listener to detailsChanged
    // sees the status and the emptied details agree.
    if (status != VpnStatus::connected) {
        _health = TunnelHealth::unknown;
        clearDetails();
    }
    Q_EMIT changed();
}

void VpnController::clearDetails() {
    // Looked at before the fields are emptied. They are cleared directly because going through
    // setExit, setEntryPoint and setConnectedSince could emit detailsChanged three times. The byte
    // counters have their own signal and go through their setter.
    const bool had = _exitState != ExitState::none || !_exitV4.isEmpty() || !_exitV6.isEmpty() ||
                     !_entryPoint.isEmpty() || !_transportName.isEmpty() || _connectedSince.isValid();
    _exitState = ExitState::none;
    _exitV4.clear();
    _exitV6.clear();
    _entryPoint.clear();
    _transportName.clear();
    _connectedSince = QDateTime();
    if (had)
        Q_EMIT detailsChanged();
    setSessionBytes(0, 0);
}

void VpnController::setExit(ExitState state, const QString& v4, const QString& v6) {
    if (state == _exitState && v4 == _exitV4 && v6 == _exitV6)
        return;
    _exitState = state;
    _exitV4 = v4;
    _exitV6 = v6;
    Q_EMIT detailsChanged();
}

void VpnController::setEntryPoint(const QString& entryPoint, const QString& transport) {
    if (entryPoint == _entryPoint && transport == _transportName)
        return;
    _entryPoint = entryPoint;
    _transportName = transport;
    Q_EMIT detailsChanged();
}

void VpnController::setConnectedSince(const QDateTime& since) {
    if (since == _connectedSince)
        return;
    _connectedSince = since;
    Q_EMIT detailsChanged();
}

void VpnController::setSessionBytes(qint64 down, qint64 up) {
    if (down == _bytesDown && up == _bytesUp)
        return;
    _bytesDown = down;
    _bytesUp = up;
    Q_EMIT trafficChanged();
}

void VpnController::setHealth(TunnelHealth health) {
    if (health == _health)
        return;
    _health = health;
    diag(QStringLiteral("health ") + tunnelHealthName(health), health == TunnelHealth::noTraffic);
    Q_EMIT changed();
}

void VpnController::setPing(int ms) {
    if (ms == _ping)
        return;
    _ping = ms;
    // Only a ping outside 1 to 1500 ms gets a line: 40 is silent, 0 and 1600 are logged.
    if (ms < 1 || ms > 1500)
        diag(QStringLiteral("ping ") + QString::number(ms));
    Q_EMIT changed();
}

void VpnController::setSpeed(double downMbps, double upMbps) {
    if (downMbps == _downMbps && upMbps == _upMbps)
        return;
    _downMbps = downMbps;
    _upMbps = upMbps;
    Q_EMIT changed();
}

QCoro::Task<std::optional<int>> VpnController::coreServerId() {
    co_return _serverId;
}

QCoro::Task<SelfTestReport> VpnController::checkConnection() {
    SelfTestReport report;
    report.outcome = SelfTestReport::Outcome::notConnected;
    report.at = QDateTime::currentDateTime();
    co_return report;
}

void VpnController::dismissEvicted() {
    if (!_evictedBy)
        return;
    _evictedBy.reset();
    Q_EMIT changed();
}

// Not a coroutine itself: both assignments happen at the call, and the task returned is connect's
// own. The flag has to be up before connect builds the request, where evictParams reads it.
QCoro::Task<void> VpnController::reclaim(int serverId) {
    _reclaim = true;
    _evictedBy.reset();
    return connect(serverId);
}

QString VpnController::evictParams() const {
    QString params = QStringLiteral("&evict_ui=1");
    if (_reclaim)
        params += QStringLiteral("&reclaim=1");
    return params;
}

void VpnController::confOk() {
    _reclaim = false;
    // After reclaim() the notice is already gone, so a successful take-back normally passes here
    // without a signal.
    if (_evictedBy) {
        _evictedBy.reset();
        Q_EMIT changed();
    }
}

std::optional<QString> VpnController::evictedFrom(const HttpResult& failure) {
    const auto body = refusalBody(failure, 409);
    if (!body || body->value(QStringLiteral("detail")) != QStringLiteral("device_evicted"))
        return std::nullopt;
    const QJsonValue by = body->value(QStringLiteral("by"));
    // An eviction by an unnamed party is still an eviction: a missing or null "by" yields an empty
    // text, whereas none means that the failure was something else.
    if (by.isUndefined() || by.isNull())
        return QStringLiteral("");
    return jsonText(by);
}

bool VpnController::isServerNotAllowed(const HttpResult& failure) {
    return hasDetail(failure, 403, QStringLiteral("plan_basic_server_not_allowed"));
}

bool VpnController::isOrgOfficeFull(const HttpResult& failure) {
    return hasDetail(failure, 409, QStringLiteral("org_office_full"));
}

// The three refusals exclude one another by status and detail code, so the order of the checks
// does not matter. Only an eviction touches the take-back request and the notice; after the other
// two a pending reclaim=1 still goes with the next request.
bool VpnController::handleEvicted(const HttpResult& failure) {
    QString message;
    if (isOrgOfficeFull(failure)) {
        diag(QStringLiteral("org office full"), true);
        message = mt(QStringLiteral("vpn.orgOfficeFull"));
    } else if (isServerNotAllowed(failure)) {
        diag(QStringLiteral("server not allowed (403)"), true);
        message = mt(QStringLiteral("vpn.serverNotAllowed"));
    } else if (auto by = evictedFrom(failure)) {
        // Left up, the flag would send reclaim=1 with the next ordinary connect although reclaim()
        // was not called again. The notice is stored before setStatus, whose one signal then
        // announces both.
        _reclaim = false;
        _evictedBy = *by;
        diag(QStringLiteral("device evicted by \"") + *by + QStringLiteral("\""), true);
        message = mt(QStringLiteral("vpn.evicted"));
    } else {
        return false;
    }
    setStatus(VpnStatus::error, {.error = message});
    return true;
}

} // namespace mirvalo
