#pragma once

#include "api/account.h"
#include "api/api_directory.h"
#include "api/http_call.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrlQuery>
#include <functional>

namespace mirvalo {

class SessionStore;
class DeviceId;

// The client of the service: one HTTP client with the session and device headers on every request,
// failover across the three bases, and the forced sign-out on a rejected session. Endpoints never
// fail for an HTTP failure: each turns an HttpResult into its own empty value or a `_msg` text.
class MirvaloApi : public QObject {
    Q_OBJECT
public:
    MirvaloApi(ApiDirectory& directory, SessionStore& session, DeviceId& deviceId, QObject* parent = nullptr);

    struct Call {
        QByteArray method = "GET";
        QString path; // below the base, e.g. "/api/web/me"
        QUrlQuery query;
        QByteArray body;
        QByteArray contentType;
    };

    QCoro::Task<HttpResult> send(Call call);
    QCoro::Task<HttpResult> get(QString path, QUrlQuery query = {});
    QCoro::Task<HttpResult> postJson(QString path, QJsonObject body);

    // Account, profile and e-mail.
    QCoro::Task<std::optional<Account>> me();

    // The one-line message that screens show for a failed request.
    static QString _msg(const HttpResult& failure);

    // Called when the service rejects the session (401 outside "/api/web/auth/", with a token).
    std::function<void()> onUnauthorized;

    ApiDirectory& directory() { return _directory; }
    SessionStore& sessionStore() { return _session; }
    DeviceId& deviceId() { return _deviceId; }

private:
    ApiDirectory& _directory;
    SessionStore& _session;
    DeviceId& _deviceId;
    QNetworkAccessManager _http;
};

} // namespace mirvalo
