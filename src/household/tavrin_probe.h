#pragma once

#include "household/cancel_token.h"
#include "household/tavrin_info.h"
#include "platform/timing.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mirvalo {

class NetworkInterfaces;
struct ServiceEndpoints;

// Finds a household device (Tavrin) on the local network and reads its status over plain HTTP:
// at the likely addresses (the default one, the gateways, an mDNS announcement), at an address the
// user typed, or by sweeping the local /24 networks. Every look-up takes a cancel token; cancelling
// aborts its requests and queries, and it yields none.
//
// The look-ups copy what they need when they start, so the probe may go while they run.
class TavrinProbe {
public:
    struct Config {
        QString defaultAddress;
        QString fallbackPrefix;
        quint16 port = 80;
        QString mdnsHost;
        quint16 mdnsPort = 5353;
        Ms quickTimeout = 700ms;
        Ms timeout = 2s;
        Ms mdnsCutoff = 4s;
    };

    static inline const QString kService = QStringLiteral("_mirvalo._tcp.local");
    // Hosts asked at once by the sweep; never more in flight.
    static constexpr int kBatch = 32;
    // A device's answer is small; anything larger is not one.
    static constexpr qint64 kMaxBody = 64 * 1024;

    TavrinProbe(const ServiceEndpoints& endpoints, const Timing& timing, const NetworkInterfaces& interfaces);

    // The first device found at the likely addresses, each asked once: an mDNS answer first, then the
    // default address, then the gateway guesses.
    QCoro::Task<std::optional<TavrinInfo>>
    discover(std::shared_ptr<CancelToken> cancel = CancelToken::make());
    // The device at a typed address ("192.168.9.1", "tavrin.lan:8080"); none without a request for
    // text that is no such address.
    QCoro::Task<std::optional<TavrinInfo>> at(QString host,
                                              std::shared_ptr<CancelToken> cancel = CancelToken::make());
    // The first device, in host order, of the first batch that finds one, sweeping hosts 1 to 254 of
    // every local /24 network in batches; `onProgress` gets the share of hosts asked after each batch.
    QCoro::Task<std::optional<TavrinInfo>>
    scanSubnet(std::function<void(double)> onProgress,
               std::shared_ptr<CancelToken> cancel = CancelToken::make());

    // A typed address cleaned to "host" or "host:port" (an IPv4 address or a name); none for anything
    // else (a path, a query, user info, an IPv6 address, a bad port).
    static std::optional<QString> hostOf(const QString& typed);
    // "http://" + host + path, with the device port when the host names none.
    QUrl url(const QString& host, const QString& path) const { return urlFor(_config, host, path); }
    static QUrl urlFor(const Config& config, const QString& host, const QString& path);

    const Config& config() const { return _config; }

private:
    // The status at one address; `quick` asks only "/cgi-bin/info.sh" and waits less.
    static QCoro::Task<std::optional<TavrinInfo>> _fetch(Config config, QString host, bool quick,
                                                         std::shared_ptr<CancelToken> cancel);
    static QCoro::Task<std::optional<bool>> _activated(Config config, QString host,
                                                       std::shared_ptr<QNetworkAccessManager> client,
                                                       std::shared_ptr<CancelToken> cancel);
    static QCoro::Task<std::optional<TavrinInfo>> discoverWith(Config config, QStringList guesses,
                                                               std::shared_ptr<CancelToken> cancel);
    static QCoro::Task<std::optional<TavrinInfo>> scanWith(Config config, QStringList prefixes,
                                                           std::function<void(double)> onProgress,
                                                           std::shared_ptr<CancelToken> cancel);

    Config _config;
    const NetworkInterfaces& _interfaces;
};

} // namespace mirvalo
