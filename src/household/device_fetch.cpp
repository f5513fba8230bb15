#include "household/device_fetch.h"

#include "api/reply_end.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace mirvalo {

std::shared_ptr<QNetworkAccessManager> deviceClient() {
    // The last request may end inside one of its reply's signals: the client and its replies go from
    // the event loop.
    std::shared_ptr<QNetworkAccessManager> client(new QNetworkAccessManager,
                                                  [](QNetworkAccessManager* m) { m->deleteLater(); });
    // A proxy would carry a request for a LAN address elsewhere, or refuse it.
    client->setProxy(QNetworkProxy::NoProxy);
    return client;
}

QCoro::Task<std::optional<QByteArray>> fetchDevice(std::shared_ptr<QNetworkAccessManager> client, QUrl url,
                                                   DeviceFetchLimits limits,
                                                   std::shared_ptr<CancelToken> cancel) {
    if (cancel->cancelled() || !url.isValid()) {
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    // What the device answers stays on the device: no redirect elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Accept", "application/json, text/plain");

    QPointer<QNetworkReply> reply = client->get(request);
    // A reply that already failed finishes on its own.
    const auto stop = [r = reply.data()] {
        if (r->isRunning() && r->error() == QNetworkReply::NoError) {
            r->abort();
        }
    };
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer idleTimer;
    idleTimer.setSingleShot(true);
    QTimer wholeTimer;
    wholeTimer.setSingleShot(true);
    bool tooLarge = false;
    QObject::connect(&connectTimer, &QTimer::timeout, reply, stop);
    QObject::connect(&idleTimer, &QTimer::timeout, reply, stop);
    QObject::connect(&wholeTimer, &QTimer::timeout, reply, stop);
    QObject::connect(cancel.get(), &CancelToken::aborted, reply, stop);
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, [&connectTimer, &idleTimer, limits] {
        connectTimer.stop();
        idleTimer.start(limits.idle);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idleTimer,
                     [&idleTimer, &tooLarge, limits, stop](qint64 received, qint64 total) {
                         if (received > limits.maxBytes || total > limits.maxBytes) {
                             tooLarge = true;
                             stop();
                             return;
                         }
                         if (idleTimer.isActive()) {
                             idleTimer.start(limits.idle);
                         }
                     });
    connectTimer.start(limits.connect);
    wholeTimer.start(limits.whole);

    co_await replyEnd(reply.data());

    if (!reply) {
        co_return std::nullopt;
    }
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge || cancel->cancelled() || reply->error() != QNetworkReply::NoError || status < 200 ||
        status > 299) {
        co_return std::nullopt;
    }
    const QByteArray body = reply->readAll();
    if (body.size() > limits.maxBytes) {
        co_return std::nullopt;
    }
    co_return body;
}

} // namespace mirvalo
