#include "household/tavrin_probe.h"

#include "household/tavrin_probe_rules.h"

#include "household/device_fetch.h"
#include "household/mdns_lookup.h"
#include "platform/network_interfaces.h"
#include "platform/service_endpoints.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <vector>

namespace mirvalo {

namespace {

// The answer as a JSON object; none for an empty body or any other value.
std::optional<QJsonObject> objectOf(const std::optional<QByteArray>& body) {
    if (!body || body->trimmed().isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*body, &error);
    // Valid JSON that is an array is turned away as well, since the callers look up keys.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

// The first three dotted parts of an IPv4 address; empty for anything else.
DeviceFetchLimits limitsFor(const TavrinProbe::Config& config, bool quick) {
    const Ms t = quick ? config.quickTimeout : config.timeout;
    DeviceFetchLimits limits;
    limits.connect = t;
    limits.idle = t;
    // A sweep batch lasts no longer than its quick time-out, whatever a host does.
    limits.whole = quick ? t : 2 * t;
    limits.maxBytes = TavrinProbe::kMaxBody;
    return limits;
}

} // namespace

// The values are matched by position, so this order has to follow the one Config expects.
// Addresses are not read here: the interfaces are asked again at each search, so a change of
// network is picked up.
TavrinProbe::TavrinProbe(const ServiceEndpoints& endpoints, const Timing& timing,
                         const NetworkInterfaces& interfaces)
    : _config{endpoints.householdAddress, endpoints.householdFallbackPrefix,
              endpoints.householdPort,    endpoints.mdnsHost,
              endpoints.mdnsPort,         timing.householdQuickTimeout,
              timing.householdTimeout,    timing.householdMdnsCutoff}
    , _interfaces(interfaces) {}

std::optional<QString> TavrinProbe::hostOf(const QString& typed) {
    QString text = typed.trimmed();
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        text = text.mid(7);
    }
    if (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    static const QRegularExpression kShape(QStringLiteral("^([A-Za-z0-9.-]+)(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = kShape.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QString host = m.captured(1);
    const QString port = m.captured(2);
    // Five digits at most fit an int, so only the range is left to check: 0 and 70000 are refused.
    if (!port.isEmpty() && (port.toInt() < 1 || port.toInt() > 65535)) {
        return std::nullopt;
    }
    static const QRegularExpression kDotted(QStringLiteral("^[0-9.]+$"));
    if (kDotted.match(host).hasMatch()) {
        // All digits and dots: only a whole dotted quad.
        const QStringList parts = host.split(QLatin1Char('.'));
        if (parts.size() != 4) {
            return std::nullopt;
        }
        for (const QString& part : parts) {
            // The empty check catches "1..2.3", and the size check keeps toInt() within range.
            if (part.isEmpty() || part.size() > 3 || part.toInt() > 255) {
                return std::nullopt;
            }
        }
    } else {
        if (host.size() > 253) {
            return std::nullopt;
        }
        // One character, up to 61 more and a last one make the limit of 63, with no hyphen at
        // either end. Empty labels fail too, so "a..b" and a trailing dot are refused.
        static const QRegularExpression kLabel(
            QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
        for (const QString& label : host.split(QLatin1Char('.'))) {
            if (!kLabel.match(label).hasMatch()) {
                return std::nullopt;
            }
        }
    }
    // Going through a number drops leading zeros: "box:00080" becomes "box:80".
    return port.isEmpty() ? host : host + QLatin1Char(':') + QString::number(port.toInt());
}

QUrl TavrinProbe::urlFor(const Config& config, const QString& host, const QString& path) {
    const bool hasPort = host.contains(QLatin1Char(':'));
    QString origin = QStringLiteral("http://") + host;
    if (!hasPort && config.port != 80) {
        origin += QLatin1Char(':') + QString::number(config.port);
    }
    // Strict mode makes a malformed address an invalid URL instead of having Qt repair it into a
    // different one.
    return QUrl(origin + path, QUrl::StrictMode);
}

QCoro::Task<std::optional<TavrinInfo>> TavrinProbe::_fetch(Config config, QString host, bool quick,
                                                           std::shared_ptr<CancelToken> cancel) {
    const auto client = deviceClient();
    const DeviceFetchLimits limits = limitsFor(config, quick);
    QStringList paths{QStringLiteral("/cgi-bin/info.sh")};
    if (!quick) {
        paths.append(QStringLiteral("/info.sh"));
    }
    for (const QString& path : paths) {
        const QUrl url = urlFor(config, host, path);
        const std::optional<QByteArray> body = co_await fetchDevice(client, url, limits, cancel);
        if (cancel->cancelled()) {
            co_return std::nullopt;
        }
        const std::optional<QJsonObject> object = objectOf(body);
        if (!object) {
            continue;
        }
        const QJsonValue ok = object->value(QLatin1String("ok"));
        if (ok.isBool() && !ok.toBool()) {
            const std::optional<bool> activated = co_await _activated(config, host, client, cancel);
            if (cancel->cancelled()) {
                co_return std::nullopt;
            }
            co_return TavrinInfo::limitedInfo(host, activated);
        }
        co_return TavrinInfo::parse(*object, host);
    }
    co_return std::nullopt;
}

// Asked only after a device declined details. None means no clear answer, which limitedInfo takes
// as activated; since cancellation gives none too, the caller checks the token afterwards.
QCoro::Task<std::optional<bool>> TavrinProbe::_activated(Config config, QString host,
                                                         std::shared_ptr<QNetworkAccessManager> client,
                                                         std::shared_ptr<CancelToken> cancel) {
    const QUrl url = urlFor(config, host, QStringLiteral("/cgi-bin/state.sh"));
    const DeviceFetchLimits limits = limitsFor(config, false);
    const std::optional<QByteArray> body = co_await fetchDevice(client, url, limits, cancel);
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        co_return std::nullopt;
    }
    const QJsonValue activated = object->value(QLatin1String("activated"));
    // No loose reading here: "1" or "true" as text counts as no answer.
    if (!activated.isBool()) {
        co_return std::nullopt;
    }
    co_return activated.toBool();
}

QCoro::Task<std::optional<TavrinInfo>> TavrinProbe::discover(std::shared_ptr<CancelToken> cancel) {
    return discoverWith(_config, gatewayGuesses(_interfaces.ipv4()), std::move(cancel));
}

QCoro::Task<std::optional<TavrinInfo>> TavrinProbe::discoverWith(Config config, QStringList guesses,
                                                                 std::shared_ptr<CancelToken> cancel) {
    QStringList candidates{config.defaultAddress};
    for (const QString& guess : guesses) {
        if (!candidates.contains(guess)) {
            candidates.append(guess);
        }
    }
    const QString service = kService;
    const MdnsTarget target{config.mdnsHost, config.mdnsPort};
    const std::optional<QString> announced = co_await mdnsLookup(service, target, config.mdnsCutoff, cancel);
    if (announced && !announced->isEmpty()) {
        candidates.removeAll(*announced);
        candidates.prepend(*announced);
    }
    for (const QString& candidate : std::as_const(candidates)) {
        if (cancel->cancelled()) {
            co_return std::nullopt;
        }
        const std::optional<TavrinInfo> info = co_await _fetch(config, candidate, false, cancel);
        if (info) {
            co_return info;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<TavrinInfo>> TavrinProbe::at(QString host, std::shared_ptr<CancelToken> cancel) {
    const std::optional<QString> clean = hostOf(host);
    if (!clean) {
        co_return std::nullopt;
    }
    // Nothing of the probe is touched after the first wait.
    const Config config = _config;
    const QString address = *clean;
    co_return co_await _fetch(config, address, false, cancel);
}

QCoro::Task<std::optional<TavrinInfo>> TavrinProbe::scanSubnet(std::function<void(double)> onProgress,
                                                               std::shared_ptr<CancelToken> cancel) {
    return scanWith(_config, sweepPrefixes(_interfaces.ipv4(), _config.fallbackPrefix), std::move(onProgress),
                    std::move(cancel));
}

QCoro::Task<std::optional<TavrinInfo>> TavrinProbe::scanWith(Config config, QStringList prefixes,
                                                             std::function<void(double)> onProgress,
                                                             std::shared_ptr<CancelToken> cancel) {
    constexpr int kHosts = 254;
    const double total = double(prefixes.size()) * kHosts;
    int probed = 0;
    for (const QString& prefix : std::as_const(prefixes)) {
        for (int first = 1; first <= kHosts; first += kBatch) {
            if (cancel->cancelled()) {
                co_return std::nullopt;
            }
            const int last = std::min(kHosts, first + kBatch - 1);
            // The whole batch at once: each request starts here and runs until awaited below.
            std::vector<QCoro::Task<std::optional<TavrinInfo>>> batch;
            batch.reserve(size_t(last - first + 1));
            for (int host = first; host <= last; ++host) {
                QString address = prefix + QLatin1Char('.') + QString::number(host);
                batch.push_back(_fetch(config, std::move(address), true, cancel));
            }
            std::optional<TavrinInfo> found;
            for (auto& task : batch) {
                std::optional<TavrinInfo> info = co_await task;
                if (info && !found) {
                    found = std::move(info);
                }
            }
            if (cancel->cancelled()) {
                co_return std::nullopt;
            }
            probed += last - first + 1;
            if (onProgress) {
                onProgress(probed / total);
            }
            if (found) {
                co_return found;
            }
        }
    }
    co_return std::nullopt;
}

} // namespace mirvalo
