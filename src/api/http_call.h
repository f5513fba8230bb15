#pragma once

#include "platform/timing.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>
#include <algorithm>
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
    // The network stack's own words, for logs; any URL in them without its query, which may carry the
    // account or device id.
    QString message;

    bool isTimeout() const;
    // "receiveTimeout", "badResponse", …: the kind for a log line.
    QString kindName() const;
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

// The largest answers taken from the network: a service record, the core configuration, a probe.
inline constexpr qint64 kMaxRecordBytes = 1024 * 1024;
inline constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxProbeBytes = 64 * 1024;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HeaderList headers;
    QByteArray body;
    QByteArray contentType;
    // A longer answer (announced or received) fails the request.
    qint64 maxBody = kMaxRecordBytes;
};

struct HttpTimeouts {
    Ms connect = 8s;
    Ms receive = 12s;
    // The whole exchange; never less than connect and receive together (0: just that).
    Ms whole = 0ms;

    Ms deadline() const { return std::max(whole, connect + receive); }
};

// Sends one request on `manager` and waits for it. The connect time-out runs until the request has
// been written to an open connection; the receive time-out runs from then on and restarts whenever
// bytes arrive, so a server that accepts and never answers fails the request instead of hanging it;
// the whole exchange ends at its deadline, so neither does one that drips its answer byte by byte.
// Redirects are followed only within the same origin: the session token and device id never go to
// another host or port, and a refused redirect is a failure (a protocol error, retried on the next base).
// An answer longer than the request's `maxBody` fails it.
QCoro::Task<HttpResult> performRequest(QNetworkAccessManager* manager, HttpRequest request,
                                       HttpTimeouts timeouts, QList<QSslCertificate> extraCa);

} // namespace mirvalo
