#include "update/update_check.h"

#include "api/http_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <exception>

namespace mirvalo {

namespace {

QString textOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble());
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

// "sha256" as 64 hex digits, or "digest" as "sha256:" and those digits; lower case; empty otherwise.
QString digestOf(const QJsonObject& asset) {
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    QString hex = asset.value(QStringLiteral("sha256")).toString().trimmed();
    if (hex.isEmpty()) {
        const QString digest = asset.value(QStringLiteral("digest")).toString().trimmed();
        if (digest.startsWith(QStringLiteral("sha256:"), Qt::CaseInsensitive)) {
            hex = digest.mid(7);
        }
    }
    return kHex.match(hex).hasMatch() ? hex.toLower() : QString();
}

} // namespace

UpdateCheck::UpdateCheck(Platform platform)
    : _p(platform) {}

QString UpdateCheck::_clean(const QString& version) {
    QString v = version.trimmed();
    if (v.startsWith(QLatin1Char('v')) || v.startsWith(QLatin1Char('V'))) {
        v.remove(0, 1);
    }
    const qsizetype dash = v.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        v.truncate(dash);
    }
    const qsizetype plus = v.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        v.truncate(plus);
    }
    return v;
}

std::optional<QList<quint64>> UpdateCheck::_parse(const QString& version) {
    const QString v = _clean(version);
    if (v.isEmpty()) {
        return std::nullopt;
    }
    QList<quint64> numbers;
    for (const QString& part : v.split(QLatin1Char('.'))) {
        // Digits only: no sign, no blank, nothing a lenient number reader would let through.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            })) {
            return std::nullopt;
        }
        bool ok = false;
        const quint64 n = part.toULongLong(&ok);
        if (!ok) {
            return std::nullopt; // beyond 64 bits: unreadable, never wrapped
        }
        numbers.append(n);
    }
    return numbers;
}

int UpdateCheck::_compare(const QList<quint64>& a, const QList<quint64>& b) {
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < a.size() ? a[i] : 0;
        const quint64 y = i < b.size() ? b[i] : 0;
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    return 0;
}

bool UpdateCheck::isNewer(const QString& a, const QString& b) {
    const auto x = _parse(a);
    const auto y = _parse(b);
    return x && y && _compare(*x, *y) > 0;
}

bool UpdateCheck::isSnoozed(const QString& version) const {
    const QString stored = _p.settings.string(kSnoozeKey).value_or(QString());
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
    return _p.endpoints.releaseFeed.resolved(QUrl(QStringLiteral("./"))).toString();
}

bool UpdateCheck::_isFeed(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isArray() && !doc.array().isEmpty();
}

std::optional<UpdateInfo> UpdateCheck::_fromFeed(const QByteArray& body, const QString& running,
                                                 const QString& downloadPage) {
    const auto current = _parse(running);
    if (!current) {
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isArray()) {
        return std::nullopt;
    }
    QJsonObject release;
    bool found = false;
    for (const QJsonValue& item : doc.array()) {
        if (item.isObject() && item.toObject().value(QStringLiteral("prerelease")) != QJsonValue(true)) {
            release = item.toObject();
            found = true;
            break;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const QString tag = release.value(QStringLiteral("tag_name")).toString();
    const auto version = _parse(tag);
    if (!version) {
        return std::nullopt;
    }
    const QJsonValue minValue = release.value(QStringLiteral("min_supported_version"));
    const auto minimum = minValue.isString() ? _parse(minValue.toString()) : std::nullopt;
    const bool mandatory = minimum && _compare(*minimum, *current) > 0;
    if (_compare(*version, *current) <= 0 && !mandatory) {
        return std::nullopt;
    }
    UpdateInfo info;
    info.version = _clean(tag);
    const QString page = release.value(QStringLiteral("html_url")).toString();
    info.htmlUrl = page.isEmpty() ? downloadPage : page;
    info.mandatory = mandatory;
    info.downloadPage = downloadPage;
    const QJsonValue assets = release.value(QStringLiteral("assets"));
    for (const QJsonValue& item : assets.toArray()) {
        if (!item.isObject()) {
            continue;
        }
        const QJsonObject asset = item.toObject();
        const QString name = textOf(asset.value(QStringLiteral("name")));
        const QJsonValue link = asset.contains(QStringLiteral("browser_download_url"))
                                    ? asset.value(QStringLiteral("browser_download_url"))
                                    : asset.value(QStringLiteral("url"));
        const QString url = textOf(link);
        if (name.isEmpty() || !url.startsWith(QStringLiteral("https://"))) {
            continue;
        }
        info.assets.insert(name, url);
        const QString digest = digestOf(asset);
        if (!digest.isEmpty()) {
            info.digests.insert(name, digest);
        }
    }
    return info;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateCheck::check() {
    const QString running = _p.system.appVersion();
    if (!_parse(running)) {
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
        if (!result.ok() || result.status() != 200 || !_isFeed(result.body())) {
            continue;
        }
        try {
            co_return _fromFeed(result.body(), running, page);
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

bool UpdateCheck::isRefused(const QString& version) const {
    const std::optional<QString> refused = _p.settings.string(kRefusedKey);
    return refused && !refused->isEmpty() && !isNewer(version, *refused);
}

void UpdateCheck::refuse(const QString& version) {
    _p.settings.setString(kRefusedKey, version);
}

} // namespace mirvalo
