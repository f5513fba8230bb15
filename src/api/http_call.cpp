#include "api/http_call.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

namespace mirvalo {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool HttpError::isTimeout() const {
    return kind == Kind::ConnectTimeout || kind == Kind::SendTimeout || kind == Kind::ReceiveTimeout;
}

bool HttpError::retryable() const {
    switch (kind) {
    case Kind::ConnectTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
    case Kind::BadCertificate:
    case Kind::ConnectionError:
        return true;
    case Kind::Unknown:
        return cause == Cause::Socket || cause == Cause::Tls || cause == Cause::Protocol;
    case Kind::BadResponse:
    case Kind::Cancelled:
        return false;
    }
    return false;
}

namespace {

const char* const kAbortReason = "mirvalo_abort";

HttpError classify(const QNetworkReply& reply, int status) {
    HttpError e;
    e.message = reply.errorString();
    const QVariant abortReason = reply.property(kAbortReason);
    if (abortReason.isValid()) {
        e.kind = HttpError::Kind(abortReason.toInt());
        return e;
    }
    if (status >= 400) {
        e.kind = HttpError::Kind::BadResponse;
        return e;
    }
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        e.kind = HttpError::Kind::ConnectionError;
        break;
    case QNetworkReply::TimeoutError:
        e.kind = HttpError::Kind::ReceiveTimeout;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        e.kind = HttpError::Kind::BadCertificate;
        break;
    case QNetworkReply::OperationCanceledError:
        e.kind = HttpError::Kind::Cancelled;
        break;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        e.kind = HttpError::Kind::Unknown;
        e.cause = HttpError::Cause::Protocol;
        break;
    default:
        e.kind = HttpError::Kind::Unknown;
        e.cause = HttpError::Cause::Other;
        break;
    }
    return e;
}

// Aborts `reply` with a remembered reason (an HttpError::Kind) so that the error can tell our own
// time-outs from a cancellation.
void abortWith(QNetworkReply* reply, HttpError::Kind kind) {
    if (reply->isRunning()) {
        reply->setProperty(kAbortReason, int(kind));
        reply->abort();
    }
}

} // namespace

QCoro::Task<HttpResult> performRequest(QNetworkAccessManager* manager, HttpRequest request,
                                       HttpTimeouts timeouts, QList<QSslCertificate> extraCa) {
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers) {
        req.setRawHeader(name, value);
    }
    if (!request.contentType.isEmpty()) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    }
    if (!extraCa.isEmpty() && request.url.scheme() == QLatin1String("https")) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(extraCa);
        req.setSslConfiguration(ssl);
    }

    // An empty upload body keeps Qt from ever reporting the request as sent, so bodiless requests
    // go without one.
    QPointer<QNetworkReply> reply = request.body.isEmpty()
                                        ? manager->sendCustomRequest(req, request.method)
                                        : manager->sendCustomRequest(req, request.method, request.body);

    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply,
                     [r = reply.data()] { abortWith(r, HttpError::Kind::ConnectTimeout); });
    QObject::connect(&receiveTimer, &QTimer::timeout, reply,
                     [r = reply.data()] { abortWith(r, HttpError::Kind::ReceiveTimeout); });
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer,
                     [&connectTimer, &receiveTimer, timeouts] {
                         connectTimer.stop();
                         receiveTimer.start(timeouts.receive);
                     });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &receiveTimer, [&receiveTimer, timeouts] {
        if (receiveTimer.isActive()) {
            receiveTimer.start(timeouts.receive);
        }
    });
    connectTimer.start(timeouts.connect);

    co_await qCoro(reply.data()).waitForFinished();

    HttpResult result;
    if (!reply) {
        result.error = HttpError{HttpError::Kind::Cancelled, HttpError::Cause::None, QStringLiteral("gone")};
        co_return result;
    }
    reply->deleteLater();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (status > 0) {
        HttpResponse response;
        response.status = status;
        response.body = reply->readAll();
        for (const auto& pair : reply->rawHeaderPairs()) {
            response.headers.append(pair);
        }
        result.response = std::move(response);
    }
    if (reply->error() != QNetworkReply::NoError || status >= 400 ||
        reply->property(kAbortReason).isValid()) {
        result.error = classify(*reply, status);
    }
    co_return result;
}

} // namespace mirvalo
