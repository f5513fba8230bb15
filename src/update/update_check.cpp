/*
 * Asks the release feed, then the release listing, for an update and leaves judging the answer to
 * the pure rules. The snoozed and the refused version live in the settings, apart from the check:
 * check() consults neither, so its caller has to ask about them.
 */
#include "update/update_check.h"

#include "update/update_check_rules.h"

#include "api/http_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <exception>

namespace mirvalo {

UpdateCheck::UpdateCheck(Platform platform)
    : _p(platform) {}

bool UpdateCheck::isNewer(const QString& a, const QString& b) {
    const auto x = parseVersion(a);
    const auto y = parseVersion(b);
    // False as well when either version is unreadable, so "not newer" does not mean "older or
    // equal".
    return x && y && compareVersions(*x, *y) > 0;
}

bool UpdateCheck::isSnoozed(const QString& version) const {
    const QString stored = _p.settings.string(kSnoozeKey).value_or(QString());
    // The stored form is the version, a bar and the end time in milliseconds. A missing bar,
    // another version or an unreadable time all count as not snoozed.
    const qsizetype bar = stored.lastIndexOf(QLatin1Char('|'));
    if (bar < 0 || stored.left(bar) != version) {
        return false;
    }
    bool ok = false;
    const qint64 until = stored.mid(bar + 1).toLongLong(&ok);
    return ok && until > _p.clock.nowMs();
}

void UpdateCheck::snooze(const QString& version) {
    _p.settings.setString(kSnoozeKey,
                          version + QLatin1Char('|') + QString::number(_p.clock.nowMs() + kSnoozeMs));
}

QString UpdateCheck::downloadPage() const {
    // Resolving "./" drops the last path segment: a feed at /app/releases.json gives /app/.
    return _p.endpoints.releaseFeed.resolved(QUrl(QStringLiteral("./"))).toString();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateCheck::check() {
    const QString running = _p.system.appVersion();
    if (!parseVersion(running)) {
        co_return std::nullopt;
    }
    const HttpTimeouts timeouts{_p.timing.updateConnectTimeout, _p.timing.updateReceiveTimeout,
                                _p.timing.updateCheckLimit};
    const QList<QUrl> sources{_p.endpoints.releaseFeed, _p.endpoints.releaseListing};
    const QList<QSslCertificate> extraCa = _p.endpoints.extraCaCertificates;
    const QString page = downloadPage();
    // A client of its own: no service headers, no base failover.
    QNetworkAccessManager client;
    for (const QUrl& source : sources) {
        HttpRequest request;
        request.url = source;
        request.headers = {{"Accept", "application/json"}};
        request.maxBody = kMaxRecordBytes;
        const HttpResult result = co_await performRequest(&client, request, timeouts, extraCa);
        // Only a failed or unusable answer leads to the next source. The first non-empty list
        // decides, even when it offers nothing.
        if (!result.ok() || result.status() != 200 || !isReleaseFeed(result.body())) {
            continue;
        }
        try {
            co_return releaseFromFeed(result.body(), running, page);
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

bool UpdateCheck::isRefused(const QString& version) const {
    const std::optional<QString> refused = _p.settings.string(kRefusedKey);
    // With 1.4.0 refused, 1.4.0 and 1.3.9 are held back and 1.5.0 is not. An unreadable version is
    // held back too, as isNewer is false for it.
    return refused && !refused->isEmpty() && !isNewer(version, *refused);
}

void UpdateCheck::refuse(const QString& version) {
    _p.settings.setString(kRefusedKey, version);
}

} // namespace mirvalo
