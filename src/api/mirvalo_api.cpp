/*
 * Carries calls to the service and moves between its bases when one fails. The get and postJson
 * helpers only fill a Call; send does the work, building a fresh request for each try, awaiting
 * performRequest and then judging the error. Each co_await may outlive the client, so send checks
 * its QPointer before touching members again.
 */
#include "api/mirvalo_api.h"

#include "api/api_values.h"
#include "api/mirvalo_api_rules.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "i18n/mstrings.h"

#include <QJsonDocument>
#include <QPointer>

namespace mirvalo {

namespace {

const QByteArray kTokenHeader = QByteArrayLiteral("X-Session-Token");
const QByteArray kDeviceHeader = QByteArrayLiteral("X-Device-Id");

} // namespace

MirvaloApi::MirvaloApi(ApiDirectory& directory, SessionStore& session, DeviceId& deviceId, QObject* parent)
    : QObject(parent)
    , _directory(directory)
    , _session(session)
    , _deviceId(deviceId) {}

QCoro::Task<HttpResult> MirvaloApi::send(Call call) {
    QPointer<MirvaloApi> self(this);
    HttpResult result;
    // At most three sends: tries 0 and 1 loop after a retryable failure, and tries 2 falls through
    // and returns that failure.
    for (int tries = 0;; ++tries) {
        // The request step: base, session and device headers, read afresh for every send.
        const QString base = _directory.base();
        HttpRequest request;
        request.method = call.method;
        request.url = QUrl(base + call.path);
        request.url.setQuery(call.query);
        request.body = call.body;
        request.contentType = call.contentType;
        request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
        const std::optional<QString> token = co_await _session.token();
        if (!self) {
            co_return HttpResult{{}, HttpError{HttpError::Kind::Cancelled, HttpError::Cause::None, {}}};
        }
        if (token) {
            request.headers.append({kTokenHeader, token->toUtf8()});
        }
        request.headers.append({kDeviceHeader, _deviceId.get().toUtf8()});
        request.headers.append(call.headers);

        result = co_await performRequest(&_http, request, _directory.timeouts(), _directory.extraCa());
        // The self check comes first because the error step below uses _directory and
        // onUnauthorized, which are gone with the client.
        if (!self || result.ok()) {
            co_return result;
        }
        // The error step. The third failure also moves the directory on, so that the next request
        // starts on the base after the last one tried; it is not sent again.
        if (result.error->retryable()) {
            _directory.markFailed(base);
            if (tries < 2) {
                continue;
            }
        }
        // Under the auth path a 401 can mean wrong credentials, and without a token there is no
        // session to reject. Only the local result is used after the callback.
        if (result.status() == 401 && !call.path.contains(QLatin1String("/api/web/auth/")) && token &&
            onUnauthorized) {
            onUnauthorized();
        }
        co_return result;
    }
}

QCoro::Task<HttpResult> MirvaloApi::get(QString path, QUrlQuery query) {
    Call call;
    call.path = std::move(path);
    call.query = std::move(query);
    co_return co_await send(std::move(call));
}

MirvaloApi::Call MirvaloApi::jsonCall(QByteArray method, QString path, const QJsonObject& body) {
    Call call;
    call.method = std::move(method);
    call.path = std::move(path);
    // Even an empty object serialises to "{}", so performRequest always sends these calls with a
    // body.
    call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    call.contentType = "application/json";
    return call;
}

QCoro::Task<HttpResult> MirvaloApi::postJson(QString path, QJsonObject body) {
    Call call = jsonCall("POST", std::move(path), body);
    co_return co_await send(std::move(call));
}

} // namespace mirvalo
