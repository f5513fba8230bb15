/*
 * Turns the service's invite answer into a ReferralStats record. The reader notes faults while
 * read fills the fields, so fromJson asks it only afterwards and drops the whole record rather
 * than return one with a bad field.
 */
#include "api/referral_stats.h"

#include "api/api_values.h"
#include "api/json_reader.h"

namespace mirvalo {

ReferralStats ReferralStats::read(JsonReader& json) {
    ReferralStats r;
    r.total = json.integer("total");
    r.active = json.integer("active");
    r.bonusDays = json.integer("bonus_days");
    r.referralLink = json.optText("referral_link");
    r.code = _nonEmpty(json.value("code"));
    r.canApply = json.boolean("can_apply");
    r.invitedBy = json.boolean("invited_by");
    r.applyDays = json.integer("apply_days", 14);
    return r;
}

std::optional<ReferralStats> ReferralStats::fromJson(const QJsonObject& json) {
    JsonReader reader(json);
    ReferralStats r = read(reader);
    if (reader.faulted()) {
        return std::nullopt;
    }
    return r;
}

} // namespace mirvalo
