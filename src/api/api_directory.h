#pragma once

#include "api/http_call.h"
#include "platform/clock.h"
#include "platform/service_endpoints.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mirvalo {

// The three service bases with failover. Process-wide, in memory only: every start begins at the
// primary, and ten minutes after leaving it the primary is tried again.
class ApiDirectory {
public:
    ApiDirectory(const ServiceEndpoints& endpoints, const Clock& clock, const Timing& timing);
    ApiDirectory(const ApiDirectory&) = delete;
    ApiDirectory& operator=(const ApiDirectory&) = delete;

    // The current base (applies the return-to-primary rule first).
    QString base();
    // `url` failed: move on when it is still the current base. Returns the new current base.
    QString markFailed(const QString& url);

    // GET with a plain-text body on up to three bases; a non-retryable failure ends it at once,
    // three failures end it with the last one. Without a client it uses one of its own with the
    // transport's time-outs. Sends no session headers. An answer longer than `maxBody` fails. A
    // request nobody waits for any more may outlive the directory: it then ends with its last answer.
    using UrlForBase = std::function<QUrl(const QString& base)>;
    QCoro::Task<HttpResult> getString(UrlForBase urlFor, QNetworkAccessManager* client = nullptr,
                                      qint64 maxBody = kMaxRecordBytes);
    QCoro::Task<HttpResult> getString(UrlForBase urlFor, QNetworkAccessManager* client, HttpTimeouts timeouts,
                                      qint64 maxBody = kMaxRecordBytes);

    int index() const { return _index; }
    HttpTimeouts timeouts() const {
        return {_timing.apiConnectTimeout, _timing.apiReceiveTimeout, _timing.apiExchangeLimit};
    }
    const QList<QSslCertificate>& extraCa() const { return _endpoints.extraCaCertificates; }

private:
    const ServiceEndpoints& _endpoints;
    const Clock& _clock;
    const Timing& _timing;
    int _index = 0;
    std::optional<QDateTime> _leftPrimaryAt;
    // Expires with the directory; a request still running checks it after each answer.
    std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
};

} // namespace mirvalo
