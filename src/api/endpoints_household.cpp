// Household-device (Tavrin) operations of MirvaloApi.
#include "api/endpoint_answers.h"
#include "i18n/mstrings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace mirvalo {

// An empty list means that the service answered and there are no devices; none means that the
// request failed or the answer was unreadable. Callers must keep the two apart.
QCoro::Task<std::optional<QList<TavrinDevice>>> MirvaloApi::tavrinDevices() {
    const QString path = QStringLiteral("/tavrin/devices");
    const HttpResult result = co_await get(path);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    // Two shapes: the list itself, or an object with it under "devices" (else "items").
    const QJsonDocument doc = QJsonDocument::fromJson(result.body());
    QJsonArray entries;
    if (doc.isArray()) {
        entries = doc.array();
    } else if (doc.isObject()) {
        JsonReader reader(doc.object());
        // The presence of "devices" decides, not its content: an empty "devices" is used as it is,
        // and "items" is not consulted.
        entries = reader.has("devices") ? reader.list("devices") : reader.list("items");
        if (reader.faulted()) {
            _logUnreadable(path, reader.faults());
            co_return std::nullopt;
        }
    } else {
        // Unlike in _object, an empty body lands here too and counts as unreadable, because it is
        // neither of the two shapes.
        _logUnreadable(path, {});
        co_return std::nullopt;
    }
    QList<TavrinDevice> devices;
    for (const QJsonValue& entry : entries) {
        // Entries that are not objects are skipped one by one, while a wrong outer shape rejects
        // the whole answer.
        if (entry.isObject()) {
            devices.append(TavrinDevice::fromJson(entry.toObject()));
        }
    }
    co_return devices;
}

// The "tavrin" platform asks for a code for a household device; loginCodeGenerate uses the same
// path with "login".
QCoro::Task<std::optional<TavrinCode>> MirvaloApi::tavrinGenerateCode() {
    const QString path = QStringLiteral("/device/generate-code");
    const QJsonObject body{{QStringLiteral("platform"), QStringLiteral("tavrin")}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return _record(result, path, &TavrinCode::read);
}

QCoro::Task<std::optional<QString>> MirvaloApi::tavrinCabinetLink(QString deviceId) {
    const QString path = QStringLiteral("/tavrin/cabinet-link");
    const QJsonObject body{{QStringLiteral("device_id"), deviceId}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return std::nullopt;
    }
    const std::optional<QJsonObject> object = _object(result, path);
    if (!object) {
        co_return std::nullopt;
    }
    const QJsonValue url = object->value(QLatin1String("url"));
    // A missing, non-text or empty "url" is treated like a failed request, so a returned link has
    // at least one character.
    if (!url.isString() || url.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return url.toString();
}

// A successful status is not enough here: the answer must also say that at least one device was
// revoked.
QCoro::Task<AuthResult> MirvaloApi::revokeTavrin(QString deviceId) {
    // Not the VPN-device revoke: this path has no "/api" prefix.
    const QString path = QStringLiteral("/web/devices/revoke");
    const QJsonObject body{{QStringLiteral("device_id"), deviceId}};
    const HttpResult result = co_await postJson(path, body);
    if (!result.ok()) {
        co_return AuthResult::err(mt(QStringLiteral("acct.failedRetry")));
    }
    const QJsonDocument doc = QJsonDocument::fromJson(result.body());
    // Stays 0 when the body is not a JSON object, so such an answer ends as "nothing deleted"
    // below and is not logged as unreadable.
    int revoked = 0;
    if (doc.isObject()) {
        JsonReader reader(doc.object());
        revoked = reader.integer("revoked");
        // A count of the wrong type says nothing about the outcome, so it is reported as
        // unreadable and not as zero devices.
        if (reader.faulted()) {
            _logUnreadable(path, reader.faults());
            co_return AuthResult::err(_unreadableMsg());
        }
    }
    if (revoked >= 1) {
        co_return AuthResult::success();
    }
    co_return AuthResult::err(mt(QStringLiteral("tavrin.deleteNone")));
}

// Checks the label before any request, then sends it by PATCH to the device's own path.
// Percent-encoding turns an id such as "a/b" into "a%2Fb", which keeps the slash from starting a
// new path segment.
QCoro::Task<AuthResult> MirvaloApi::renameTavrin(QString deviceId, QString label) {
    // Only the ends are trimmed; inner spaces stay, unlike in renameVpnDevice.
    const QString clean = label.trimmed();
    // An empty name is refused here, whereas renameVpnDevice lets one through.
    if (clean.isEmpty()) {
        co_return AuthResult::err(mt(QStringLiteral("acct.fieldEmpty")));
    }
    // A label of exactly kMaxLabel UTF-16 units still passes.
    if (clean.size() > kMaxLabel) {
        co_return AuthResult::err(mt(QStringLiteral("tavrin.nameTooLong")));
    }
    // The id is one path segment, whatever it holds.
    const QString path =
        QStringLiteral("/tavrin/devices/") + QString::fromLatin1(QUrl::toPercentEncoding(deviceId));
    const QJsonObject body{{QStringLiteral("label"), clean}};
    const HttpResult result = co_await patchJson(path, body);
    if (result.ok()) {
        co_return AuthResult::success();
    }
    // Any 404 is taken as "renaming not supported", whatever its body holds; renameVpnDevice looks
    // at the body first.
    if (result.status() == 404) {
        co_return AuthResult::err(mt(QStringLiteral("tavrin.renameUnsupported")));
    }
    co_return AuthResult::err(mt(QStringLiteral("acct.failedRetry")));
}

} // namespace mirvalo
