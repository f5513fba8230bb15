#pragma once

#include "platform/timing.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace mirvalo {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// An answer the server gave, whatever its status.
struct HttpResponse {
    int status = 0;
    QByteArray body;
    HeaderList headers;

    QByteArray header(const QByteArray& name) const;
};

// Why a request failed.
struct HttpError {
    enum class Kind {
        ConnectTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        ConnectionError,
        BadResponse, // the server answered with an error status
        Cancelled,
        Unknown,
    };
    // For Unknown: what lay beneath.
    enum class Cause { None, Socket, Tls, Protocol, Other };

    Kind kind = Kind::Unknown;
    Cause cause = Cause::None;
    QString message; // the network stack's own words, for logs

    bool isTimeout() const;
    // Worth sending again, possibly on another base.
    bool retryable() const;
};

// The outcome of one request: a response, an error, or both (an error status with its body).
struct HttpResult {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;

    bool ok() const { return !error.has_value(); }
    int status() const { return response ? response->status : 0; }
    QByteArray body() const { return response ? response->body : QByteArray(); }
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HeaderList headers;
    QByteArray body;
    QByteArray contentType;
};

struct HttpTimeouts {
    Ms connect = 8s;
    Ms receive = 12s;
};

// Sends one request on `manager` and waits for it. The connect time-out runs until the request has
// been written to an open connection; the receive time-out runs from then on and restarts whenever
// bytes arrive, so a server that accepts and never answers fails the request instead of hanging it.
QCoro::Task<HttpResult> performRequest(QNetworkAccessManager* manager, HttpRequest request,
                                       HttpTimeouts timeouts, QList<QSslCertificate> extraCa);

} // namespace mirvalo
