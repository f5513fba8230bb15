#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace mirvalo {

// One entry point of the service: an IPv4 address the client writes into the configuration.
struct EntryInfo {
    QString ip;
    QString label;
    std::optional<bool> ok; // false: known bad; none: the service has no opinion
    bool autoOnly = false;  // only for the automatic server choice

    // A map with a dotted IPv4 "ip" (no port); else none.
    static std::optional<EntryInfo> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    bool operator==(const EntryInfo&) const = default;
};

} // namespace mirvalo
