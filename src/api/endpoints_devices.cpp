// VPN devices and sessions operations of MirvaloApi.
#include "api/endpoint_answers.h"
#include "i18n/mstrings.h"

#include <QJsonDocument>

namespace mirvalo {

namespace {

// Shared by revokeVpnDevice and revokeOtherSessions, whose answers both carry the count under
// "revoked".
int readRevoked(JsonReader& json) {
    return json.integer("revoked");
}

SessionCounts readSessions(JsonReader& json) {
    const QList<QJsonObject> items = json.objects("items");
    SessionCounts counts;
    for (const QJsonObject& item : items) {
        // An entry without a boolean "current" counts as another session and raises no fault.
        if (!item.value(QLatin1String("current")).toBool(false)) {
            ++counts.others;
        }
    }
    // The service's own total wins; the length of the list is only the default. Three items with
    // one current and no "total" give others = 2 and total = 3.
    counts.total = json.integer("total", int(items.size()));
    return counts;
}

} // namespace

QCoro::Task<std::optional<VpnDevices>> MirvaloApi::vpnDevices() {
    const QString path = QStringLiteral("/api/web/devices");
    const HttpResult result = co_await get(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &VpnDevices::read);
}

// None means that the request failed or the answer was unreadable. A count of 0 is a valid answer
// and must not be treated as none.
QCoro::Task<std::optional<int>> MirvaloApi::revokeVpnDevice(int id) {
    const QString path = QStringLiteral("/api/web/devices/revoke");
    const QJsonObject body{{QStringLiteral("id"), id}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &readRevoked);
}

QCoro::Task<AuthResult> MirvaloApi::renameVpnDevice(int id, QString label) {
    // Trims the ends and joins inner runs of white space, so "  My   phone " becomes "My phone".
    // The limit applies to this cleaned text, which is also what is sent; an empty label passes.
    const QString clean = label.simplified();
    if (clean.size() > kMaxLabel) {
        co_return AuthResult::err(mt(QStringLiteral("tavrin.nameTooLong")));
    }
    const QJsonObject body{{QStringLiteral("id"), id}, {QStringLiteral("label"), clean}};
    const HttpResult result = co_await postJson(QStringLiteral("/api/web/devices/rename"), body);
    // The status alone decides; the body of a successful answer is not read.
    if (result.ok()) {
        co_return AuthResult::success();
    }
    // A 404 page that is not the service's own JSON: an older service without device names.
    if (result.status() == 404 && !QJsonDocument::fromJson(result.body()).isObject()) {
        co_return AuthResult::err(mt(QStringLiteral("acct.devRenameUnsupported")));
    }
    // Also reached by a 404 with a JSON object, which is the service's own refusal and not a sign
    // of a missing feature.
    co_return AuthResult::err(mt(QStringLiteral("acct.failedRetry")));
}

QCoro::Task<void> MirvaloApi::ackDeviceNotice(QString deviceId) {
    const QJsonObject body{{QStringLiteral("device_id"), deviceId}};
    // The result is dropped on purpose of the void return: a caller learns only that the exchange
    // has ended, not whether it worked.
    co_await postJson(QStringLiteral("/api/web/devices/ack"), body);
}

QCoro::Task<std::optional<SessionCounts>> MirvaloApi::sessions() {
    const QString path = QStringLiteral("/api/web/sessions");
    const HttpResult result = co_await get(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &readSessions);
}

// Sent without a body, unlike the revoke of a single device, which names an id.
QCoro::Task<std::optional<int>> MirvaloApi::revokeOtherSessions() {
    const QString path = QStringLiteral("/api/web/sessions/revoke-others");
    const HttpResult result = co_await post(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &readRevoked);
}

} // namespace mirvalo
