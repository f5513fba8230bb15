// Invite codes of the demo accounts.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

namespace mirvalo {

using namespace demo;

// Reports an account's invite figures and lets it enter another account's code once. Both account
// routes work on the account's own DemoReferral; applying a code also searches the codes of all
// accounts, and success flips canApply and invitedBy, which the next stats request then reports.
// The invitation page is the same for everyone.
void DemoService::addReferralRoutes() {
    accountRoute("GET", QStringLiteral("/api/web/referral-stats"),
                 [this](DemoAccount& a, const LocalRequest&) {
                     const DemoReferral& r = a.referral;
                     if (r.fails) {
                         return refusal("referral_unavailable", 500);
                     }
                     QJsonObject stats{{"total", r.total},
                                       {"active", r.active},
                                       {"bonus_days", r.bonusDays},
                                       {"can_apply", r.canApply},
                                       {"invited_by", r.invitedBy}};
                     // The code, the link and apply_days are optional: the key is absent when
                     // there is no value.
                     if (!r.code.isEmpty()) {
                         stats["code"] = r.code;
                     }
                     if (const QString link = referralLink(a); !link.isEmpty()) {
                         stats["referral_link"] = link;
                     }
                     if (r.applyDays) {
                         stats["apply_days"] = *r.applyDays;
                     }
                     return ok(stats);
                 });
    // Another account's code is accepted while the account may still enter one; the refusals carry
    // the service's reasons.
    accountRoute("POST", QStringLiteral("/api/web/referral/apply"),
                 [this](DemoAccount& a, const LocalRequest& request) {
                     // Upper case matches the codes registration creates: " r12 " is compared as
                     // "R12".
                     const QString code = requestJson(request).value("code").toString().trimmed().toUpper();
                     // Sent through ok() with "ok": false, so a rejected code arrives as a normal
                     // answer with a reason, unlike the refusal() of the stats route.
                     const auto refuse = [](const char* reason) {
                         return ok(QJsonObject{{"ok", false}, {"reason", reason}});
                     };
                     DemoReferral& r = a.referral;
                     // The first matching reason wins, so an invited account hears already_invited
                     // even though its canApply is false as well.
                     if (r.invitedBy) {
                         return refuse("already_invited");
                     }
                     if (!r.canApply) {
                         return refuse("not_eligible");
                     }
                     if (r.applyTooLate) {
                         return refuse("too_late");
                     }
                     // Must precede the search, which runs over this account too and would accept
                     // its own code.
                     if (!code.isEmpty() && code == r.code) {
                         return refuse("own_code");
                     }
                     for (const DemoAccount& other : std::as_const(_accounts)) {
                         // An account without a code holds an empty one, so empty input has to be
                         // kept from matching it.
                         if (!code.isEmpty() && other.referral.code == code) {
                             r.canApply = false;
                             r.invitedBy = true;
                             return ok(QJsonObject{{"ok", true}, {"reason", "ok"}});
                         }
                     }
                     return refuse("invalid_code");
                 });
    server.route("GET", QStringLiteral("/r"), [](const LocalRequest&) {
        return page(QStringLiteral("An invitation to Mirvalo: the bot would open here."));
    });
}

} // namespace mirvalo
