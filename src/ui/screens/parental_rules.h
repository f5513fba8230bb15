#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace mirvalo {

// One device of the account as the parental list shows it.
struct PcItem {
    int id = 0;
    std::optional<QString> name;
    std::optional<QString> platform;
    bool isMe = false;
    std::optional<QJsonObject> rules;

    // Control is on only when the rules say "enabled": true.
    bool enabled() const;
    // The name, or the platform's name when there is none.
    QString displayName() const;
    static PcItem fromJson(const QJsonObject& json);
};

// The display name of a platform.
QString pcPlatformName(const std::optional<QString>& platform);
// "Off", or "On" with "scheduled" and "blocked: {n}" as they apply, joined by " · ".
QString pcStatus(const PcItem& item);
// Under a device's name: its platform and " · " when it has a name, then its status.
QString pcLine(const PcItem& item);

// The banner's line for an opening time seen at local time `now`: none, today, tomorrow or a date.
QString bannerLine(const std::optional<QDateTime>& opensAt, const QDateTime& now);

inline constexpr int kParentalPinMax = 8;

// The values the rule editor holds, as its Save reads them.
struct ParentalValues {
    bool enabled = false;
    bool wdOn = false;
    bool weOn = false;
    int wdFrom = 960;
    int wdTo = 1200;
    int weFrom = 600;
    int weTo = 1260;
    QStringList presets;
    QString sites;
    bool hasPin = false;
    QString pin;
};

// 4 to 8 of the digits 0 to 9 (no other script's digits).
bool pinFormatOk(const QString& pin);
// The first failing check's text key; empty when all pass.
QString parentalCheck(const ParentalValues& v);
// The rules record for the service, with the machine's offset from UTC in minutes.
QJsonObject parentalRules(const ParentalValues& v, int tzOffsetMinutes);

} // namespace mirvalo
