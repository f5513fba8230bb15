/*
 * Sends one HTTP request through Qt's network stack and turns its end into an HttpResult holding a
 * response, an error or both. performRequest builds the request, runs three timers beside the
 * transfer and suspends until the reply ends. When a timer or the size limit fails a reply, the
 * reason is stored as dynamic properties on the reply itself, where classify reads it ahead of the
 * status and Qt's own error code. Through retryable, the resulting kind and cause decide whether
 * MirvaloApi::send tries again.
 */
#include "api/http_call.h"

#include "api/reply_end.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>

namespace mirvalo {

// The first match wins, and case is ignored because HTTP header names are case-insensitive. An
// absent header and one with an empty value both come back empty.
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

QString HttpError::kindName() const {
    switch (kind) {
    case Kind::ConnectTimeout:
        return QStringLiteral("connectionTimeout");
    case Kind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case Kind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case Kind::BadCertificate:
        return QStringLiteral("badCertificate");
    case Kind::ConnectionError:
        return QStringLiteral("connectionError");
    case Kind::BadResponse:
        return QStringLiteral("badResponse");
    case Kind::Cancelled:
        return QStringLiteral("cancel");
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// An error status is an answer, so a 503 is final here, and a cancelled call stays cancelled.
// Unknown depends on its cause: a refused redirect (Protocol) is retried, an answer over the size
// limit (Other) is not.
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
const char* const kAbortCause = "mirvalo_abort_cause";
const char* const kAbortMessage = "mirvalo_abort_message";

// Qt's messages quote the whole URL ("Error transferring https://…?uid=…&device_id=… - server
// replied: Forbidden"); the query goes.
QString withoutQueries(QString text) {
    static const QRegularExpression kQuery(
        QStringLiteral("([a-zA-Z][a-zA-Z0-9+.-]*://[^\\s?#]*)[?#][^\\s]*"));
    return text.replace(kQuery, QStringLiteral("\\1"));
}

HttpError classify(const QNetworkReply& reply, int status) {
    HttpError e;
    e.message = withoutQueries(reply.errorString());
    // Our own reason comes before the status: an answer stopped for its size may already carry a
    // 200 or a 403, and abort() alone would read as OperationCanceledError, hence Cancelled.
    const QVariant abortReason = reply.property(kAbortReason);
    if (abortReason.isValid()) {
        e.kind = HttpError::Kind(abortReason.toInt());
        e.cause = HttpError::Cause(reply.property(kAbortCause).toInt());
        const QString why = reply.property(kAbortMessage).toString();
        if (!why.isEmpty())
            e.message = why;
        return e;
    }
    // Qt sets an error code for these statuses too; without this check a 403 would fall to the
    // default branch below and become Unknown.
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
// time-outs and limits from a cancellation.
void abortWith(QNetworkReply* reply, HttpError::Kind kind, HttpError::Cause cause = HttpError::Cause::None,
               const QString& message = {}) {
    // The properties go in before abort(), which emits finished at once, so that they are in place
    // for whoever wakes on that signal. A reply that has already ended keeps its outcome.
    if (reply->isRunning()) {
        reply->setProperty(kAbortReason, int(kind));
        reply->setProperty(kAbortCause, int(cause));
        reply->setProperty(kAbortMessage, message);
        reply->abort();
    }
}

void abortTooLarge(QNetworkReply* reply, qint64 limit) {
    abortWith(reply, HttpError::Kind::Unknown, HttpError::Cause::Other,
              QStringLiteral("answer larger than %1 bytes").arg(limit));
}

} // namespace

QCoro::Task<HttpResult> performRequest(QNetworkAccessManager* manager, HttpRequest request,
                                       HttpTimeouts timeouts, QList<QSslCertificate> extraCa) {
    QNetworkRequest req(request.url);
    // The session token and device id must not follow a redirect to another host or port.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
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

    // The timers live in the coroutine frame and lambdas hold two of them by reference; naming a
    // timer as receiver cuts the connection when that timer goes. For the time-outs the reply is
    // the context, so a destroyed reply never reaches abortWith.
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    QTimer wholeTimer;
    wholeTimer.setSingleShot(true);
    QObject::connect(&wholeTimer, &QTimer::timeout, reply,
                     [r = reply.data()] { abortWith(r, HttpError::Kind::ReceiveTimeout); });
    QObject::connect(&connectTimer, &QTimer::timeout, reply,
                     [r = reply.data()] { abortWith(r, HttpError::Kind::ConnectTimeout); });
    QObject::connect(&receiveTimer, &QTimer::timeout, reply,
                     [r = reply.data()] { abortWith(r, HttpError::Kind::ReceiveTimeout); });
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer,
                     [&connectTimer, &receiveTimer, timeouts] {
                         connectTimer.stop();
                         receiveTimer.start(timeouts.receive);
                     });
    const qint64 maxBody = request.maxBody;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &receiveTimer,
                     [&receiveTimer, timeouts, maxBody, r = reply.data()](qint64 received, qint64 total) {
                         // An announced length counts as much as the bytes themselves.
                         if (received > maxBody || total > maxBody) {
                             abortTooLarge(r, maxBody);
                             return;
                         }
                         // Only a running timer is restarted, so progress reported before
                         // requestSent does not start the receive time-out early.
                         if (receiveTimer.isActive()) {
                             receiveTimer.start(timeouts.receive);
                         }
                     });
    connectTimer.start(timeouts.connect);
    // With the defaults this is max(0, 8 + 12) = 20 s; a whole of 15 s also gives 20, one of 30 s
    // gives 30.
    wholeTimer.start(timeouts.deadline());

    co_await replyEnd(reply.data());

    HttpResult result;
    // The QPointer is null when the reply was destroyed during the wait, as when its manager goes.
    // Nothing can be read from it then, and Cancelled keeps the caller from retrying.
    if (!reply) {
        result.error = HttpError{HttpError::Kind::Cancelled, HttpError::Cause::None, QStringLiteral("gone")};
        co_return result;
    }
    // Deletion waits for the event loop and nothing below suspends, so the reply stays readable to
    // the end.
    reply->deleteLater();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (status > 0) {
        HttpResponse response;
        response.status = status;
        response.body = reply->read(maxBody);
        // Bytes left after reading maxBody mean the answer was too long even if no progress signal
        // caught it. The reply has ended, so abortWith would do nothing; the reason is set
        // directly for classify.
        if (reply->bytesAvailable() > 0 && !reply->property(kAbortReason).isValid()) {
            reply->setProperty(kAbortReason, int(HttpError::Kind::Unknown));
            reply->setProperty(kAbortCause, int(HttpError::Cause::Other));
            reply->setProperty(kAbortMessage, QStringLiteral("answer larger than %1 bytes").arg(maxBody));
        }
        for (const auto& pair : reply->rawHeaderPairs()) {
            response.headers.append(pair);
        }
        result.response = std::move(response);
    }
    // A reply can end without a Qt error and still fail, when the check above marked it. The
    // response stays beside the error, so callers can read the body of a 4xx.
    if (reply->error() != QNetworkReply::NoError || status >= 400 ||
        reply->property(kAbortReason).isValid()) {
        result.error = classify(*reply, status);
    }
    co_return result;
}

} // namespace mirvalo
