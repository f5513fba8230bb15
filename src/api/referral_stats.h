#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace mirvalo {

class JsonReader;

// The account's invite figures, from "/api/web/referral-stats".
struct ReferralStats {
    int total = 0;
    int active = 0;
    int bonusDays = 0;
    std::optional<QString> referralLink;
    std::optional<QString> code;
    bool canApply = false;
    bool invitedBy = false;
    int applyDays = 14;

    static ReferralStats read(JsonReader& json);
    // None when a field has the wrong JSON type.
    static std::optional<ReferralStats> fromJson(const QJsonObject& json);
};

} // namespace mirvalo
