#include "api/api_directory.h"

#include <QNetworkAccessManager>
#include <memory>

namespace mirvalo {

ApiDirectory::ApiDirectory(const ServiceEndpoints& endpoints, const Clock& clock, const Timing& timing)
    : _endpoints(endpoints)
    , _clock(clock)
    , _timing(timing) {}

QString ApiDirectory::base() {
    // Checked only when a base is asked for; no timer runs.
    if (_index != 0 && _leftPrimaryAt &&
        _leftPrimaryAt->msecsTo(_clock.now()) > _timing.primaryReturnAfter.count()) {
        _index = 0;
        _leftPrimaryAt.reset();
    }
    return _endpoints.apiBases[size_t(_index)];
}

QString ApiDirectory::markFailed(const QString& url) {
    const QString current = base();
    // Two requests may fail on the same base. The first moves the index from 0 to 1; the second
    // still names base 0 and just gets base 1, so base 1 is not skipped untried.
    if (url != current) {
        return current;
    }
    if (_index == 0) {
        _leftPrimaryAt = _clock.now();
    }
    _index = (_index + 1) % int(_endpoints.apiBases.size());
    if (_index == 0) {
        _leftPrimaryAt.reset();
    }
    return _endpoints.apiBases[size_t(_index)];
}

QCoro::Task<HttpResult> ApiDirectory::getString(UrlForBase urlFor, QNetworkAccessManager* client,
                                                qint64 maxBody) {
    co_return co_await getString(std::move(urlFor), client, timeouts(), maxBody);
}

QCoro::Task<HttpResult> ApiDirectory::getString(UrlForBase urlFor, QNetworkAccessManager* client,
                                                HttpTimeouts limits, qint64 maxBody) {
    std::unique_ptr<QNetworkAccessManager> own;
    if (client == nullptr) {
        own = std::make_unique<QNetworkAccessManager>();
        client = own.get();
    }
    const std::weak_ptr<const bool> alive = _alive;
    const QList<QSslCertificate> extra = extraCa();
    QString current = base();
    HttpResult last;
    for (int attempt = 0; attempt < 3; ++attempt) {
        HttpRequest request;
        request.url = urlFor(current);
        request.maxBody = maxBody;
        last = co_await performRequest(client, request, limits, extra);
        if (alive.expired() || last.ok() || !last.error->retryable()) {
            co_return last;
        }
        current = markFailed(current);
    }
    co_return last;
}

} // namespace mirvalo
