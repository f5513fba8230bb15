#pragma once

#include "engine/entry_directory.h"
#include "engine/host_resolver.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirvalo {

class ParentalController;
class RoutingController;

// The service's core configuration decoded as an ordered JSON object: keys keep their order, unknown
// keys pass through, integers stay integers, comments are skipped as the core skips them. Text larger
// than `CoreConfig::kMaxTextBytes` or nested deeper than `CoreConfig::kMaxDepth` is refused: the
// later passes walk it, and the encoder recurses. `why` tells the reason of a refusal.
std::optional<nlohmann::ordered_json> decodeCoreConfig(const QString& text, QString* why = nullptr);
QString encodeCoreConfig(const nlohmann::ordered_json& config);

// A configuration with the client's routing rules in it: the rules stay the JSON text they were
// built as (half a million sites are too many to hold as JSON values), and go in at
// "routing"."rules" of `document` when it is encoded.
struct RoutedConfig {
    nlohmann::ordered_json document;
    // None: the document's own "rules" stand.
    std::optional<std::string> rules;
};
// The configuration as the core reads it: the same text as the document alone would give with the
// rules decoded into it.
QString encodeCoreConfig(const RoutedConfig& config);

// Writes `ip` into every server address that names the service's entry host or any known entry;
// how many were written.
int pinEntryAddresses(nlohmann::ordered_json& config, const QString& ip, const EntryDirectory& entries);
// The same on text: none when the text is not a configuration or no address matched.
std::optional<QString> rewriteEntry(const QString& text, const QString& ip, const EntryDirectory& entries);

// The steps of connect that turn the service's configuration into what the core receives: the
// client's routing (with the parental rules and the "block" and "direct" outbounds it names when the
// service left them out), the binding of direct traffic, the local SOCKS inbound, DNS, and the pinning
// of the server address to an entry point or a resolved IPv4.
class CoreConfig : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString&)>;

    static constexpr qsizetype kMaxTextBytes = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    CoreConfig(Platform platform, const RoutingController& routing, const ParentalController& parental,
               EntryDirectory& entries, HostResolver& resolver, LogSink log, QObject* parent = nullptr);

    // The service's configuration decoded, with the client's routing and the safety pass. None when
    // it cannot be decoded (logged with the reason): a configuration the client cannot check never
    // reaches the elevated core. When the routing pass fails on a configuration it does not understand,
    // the service's own configuration after the safety pass; `routed` tells whether the client's rules
    // (and so the parental ones) went in.
    std::optional<RoutedConfig> routedConfig(const QString& text, const std::optional<QString>& sockoptIface,
                                             bool russiaAccess, bool* routed = nullptr) const;
    // The same as text (the engine's `_rewriteRouting`).
    std::optional<QString> rewriteRouting(const QString& text, const std::optional<QString>& sockoptIface,
                                          bool russiaAccess, bool* routed = nullptr) const;

    struct Pinned {
        QString text;
        std::optional<QString> entry; // the entry written in, none when the DNS path ran
    };
    // The entry point in place of the server address (`retryEntry` when set, else the directory's
    // pick); when none applies, server host names resolved to IPv4.
    QCoro::Task<Pinned> pinConfig(RoutedConfig config, std::optional<QString> retryEntry,
                                  std::optional<int> serverId);
    // The same on text (the engine's `_pinServerIp`): the input unchanged when nothing applies, none
    // when it cannot be decoded.
    QCoro::Task<std::optional<Pinned>> pinServerIp(QString text, std::optional<QString> retryEntry,
                                                   std::optional<int> serverId);

    // Both passes of connect on one decoding: `pinConfig` applied to `routedConfig` of `text`; none
    // when the text cannot be decoded.
    QCoro::Task<std::optional<Pinned>> rewriteForConnect(QString text, std::optional<QString> sockoptIface,
                                                         bool russiaAccess, std::optional<QString> retryEntry,
                                                         std::optional<int> serverId);

    // The first server's IPv4 address, resolving a host name when needed (the engine's `_serverIp`).
    QCoro::Task<std::optional<QString>> serverIp(QString text);

    // "no_sockopt.txt" beside the executable turns off the binding of direct traffic.
    bool sockoptDisabled() const;

    // The name of the adapter with interface index `interfaceIndex` (from the outbound path).
    QCoro::Task<std::optional<QString>> physIfName(std::optional<int> interfaceIndex);

private:
    // The routing pass on a decoded configuration; false with the reason when the configuration
    // holds something the client does not understand (then it may be half rewritten).
    bool _routingPass(RoutedConfig& config, const std::optional<QString>& sockoptIface, bool russiaAccess,
                      QString* why) const;
    // What an elevated core must never be told, whatever the service sent: every inbound listens on
    // 127.0.0.1 only (anything else opens an unauthenticated proxy to the network), the core writes no
    // log files (it would create files anywhere as administrator; "none" and "" name no file), and
    // "ext:" rule files with a path separator or ".." are dropped (only the core's own asset folder;
    // the client's own rules name none). Logs what it changed.
    void _safetyPass(nlohmann::ordered_json& config) const;
    Platform _platform;
    const RoutingController& _routing;
    const ParentalController& _parental;
    EntryDirectory& _entries;
    HostResolver& _resolver;
    LogSink _log;
    QStringList _apiHosts;
};

} // namespace mirvalo
