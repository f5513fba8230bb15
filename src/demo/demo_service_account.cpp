// The account of the demo service: the record, profile changes, the e-mail change with its letter
// and the merge of two accounts, and the organisation's cabinet on https.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"
#include "demo/demo_tls.h"

#include <QRegularExpression>

namespace mirvalo {

using namespace demo;

namespace {

// Opens the demo's three sites and registers the routes on the account record and the
// organisation's cabinet. Only the main server is vital to listen(); the release and cabinet sites
// may stay shut with a warning. An e-mail change takes two requests that share _emailChanges,
// keyed by account id: the first stores an address and a code and sends the letter, the second
// consumes them. When the confirmed address belongs to another account, that account is folded
// into the caller's and removed.
constexpr int kMaxNameLength = 64;
constexpr int kMaxCodeAttempts = 5;

// The pattern is anchored, so the whole text must match: an optional plus, then 5 to 20 digits,
// spaces, brackets or hyphens. "+44 20 7946 0958" passes with 15 characters after the plus; "1234"
// is one short.
bool plausiblePhone(const QString& phone) {
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9 ()\\-]{5,20}")));
    return allowed.match(phone).hasMatch();
}

} // namespace

bool DemoService::listen(quint16 port) {
    if (!server.listen(port)) {
        return false;
    }
    if (!releases.listen()) {
        qWarning("demo: the release download site could not open");
    }
    const std::optional<QSslConfiguration> tls = selfSignedLoopbackTls();
    if (!tls) {
        qWarning("demo: the organisation's https site has no certificate");
        return true;
    }
    // Taken from the same configuration the site is opened with, so the two match. It is set
    // before the site listens and stays set if that fails.
    _orgCertificate = tls->localCertificate();
    if (!orgSite.listen(0, tls)) {
        qWarning("demo: the organisation's https site could not open");
    }
    return true;
}

void DemoService::addAccountRoutes() {
    accountRoute("GET", QStringLiteral("/api/web/me"),
                 [this](DemoAccount& a, const LocalRequest&) { return ok(accountJson(a)); });
    accountRoute("PATCH", QStringLiteral("/api/web/me"), [](DemoAccount& a, const LocalRequest& request) {
        const QJsonObject body = requestJson(request);
        if (body.contains("name")) {
            const QString name = body.value("name").toString().trimmed();
            if (name.size() > kMaxNameLength) {
                return refusal("name_too_long", 422);
            }
            a.name = name;
        }
        // Only keys present in the body change anything. An empty phone skips the pattern and
        // clears the stored number.
        if (body.contains("phone")) {
            const QString phone = body.value("phone").toString().trimmed();
            if (!phone.isEmpty() && !plausiblePhone(phone)) {
                return refusal("invalid_phone", 422);
            }
            a.phone = phone;
        }
        if (body.contains("password")) {
            // Not trimmed, unlike the name and the phone: spaces at the ends belong to the
            // password and count towards its length.
            const QString password = body.value("password").toString();
            if (password.size() < 8) {
                return refusal("password_too_short", 422);
            }
            a.password = password;
        }
        return ok(QJsonObject{{"ok", true}});
    });
    accountRoute("POST", QStringLiteral("/api/web/org/weblink"), [this](DemoAccount& a, const LocalRequest&) {
        if (a.org.isEmpty() || !a.orgAdmin) {
            return refusal("not_org_admin", 403);
        }
        // Port 0 marks a cabinet site that is not listening, so there is no origin to build a link
        // from.
        if (orgSite.port() == 0) {
            return refusal("org_site_down", 503);
        }
        return ok(QJsonObject{{"url", orgSite.origin() + QStringLiteral("/cabinet?org=%1").arg(a.id)}});
    });
}

void DemoService::addEmailRoutes() {
    accountRoute("POST", QStringLiteral("/api/web/email-verify/send"),
                 [this](DemoAccount& a, const LocalRequest& request) {
                     const QString address = normalEmail(requestJson(request));
                     if (!plausibleEmail(address)) {
                         return refusal("invalid_email", 422);
                     }
                     // An account whose address is not shown may confirm that same address;
                     // success then turns showEmail on.
                     if (address == a.email && a.showEmail) {
                         return refusal("same_email", 422);
                     }
                     // The lookup can return the caller's own account, hence the comparison of ids
                     // before a merge is announced.
                     const DemoAccount* other = account(address);
                     const bool merge = other != nullptr && other->id != a.id;
                     const QString code = sixDigits();
                     // Keyed by account, so a new request replaces the earlier address and code
                     // and starts the attempts again at 0.
                     _emailChanges.insert(a.id, EmailChange{address, code, 0});
                     mailbox.send(
                         address, QStringLiteral("Your Mirvalo code"),
                         QStringLiteral("Your code to confirm this address: %1\nIt is valid for 10 minutes.")
                             .arg(code));
                     return ok(QJsonObject{{"ok", true}, {"needs_merge", merge}});
                 });
    accountRoute("POST", QStringLiteral("/api/web/email-verify/confirm"),
                 [this](DemoAccount& a, const LocalRequest& request) {
                     const auto pending = _emailChanges.find(a.id);
                     if (pending == _emailChanges.end()) {
                         return refusal("code_expired", 400);
                     }
                     // Counted before the code is compared: tries 1 to 5 are compared, the sixth
                     // drops the entry and gets 429 even with the right code. After that the
                     // answer is code_expired.
                     if (++pending->attempts > kMaxCodeAttempts) {
                         _emailChanges.erase(pending);
                         return refusal("too_many_attempts", 429);
                     }
                     if (requestJson(request).value("code").toString().trimmed() != pending->code) {
                         return refusal("invalid_code", 400);
                     }
                     // Copied first, because erasing the entry invalidates the iterator.
                     const QString address = pending->address;
                     _emailChanges.erase(pending);
                     // The account that had the address is folded into this one: the longer subscription
                     // stays.
                     const int id = a.id;
                     int mergedId = 0;
                     if (const DemoAccount* other = account(address); other != nullptr && other->id != id) {
                         mergedId = other->id;
                         // A copy, not a reference, so its values do not depend on the record that
                         // is about to be removed.
                         const DemoAccount folded = *other;
                         DemoAccount& target = *accountById(id);
                         // The four fields move together, so the plan and trial flag always belong
                         // to the expiry date they came with. On equal dates the caller's own
                         // stay.
                         if (folded.expiresAt > target.expiresAt) {
                             target.expiresAt = folded.expiresAt;
                             target.plan = folded.plan;
                             target.enabled = folded.enabled;
                             target.isTrial = folded.isTrial;
                         }
                         // The Telegram link moves only to an account that has none; the id and
                         // the username go as a pair.
                         if (!target.telegramId && folded.telegramId) {
                             target.telegramId = folded.telegramId;
                             target.tgUsername = folded.tgUsername;
                         }
                         removeAccount(mergedId);
                     }
                     // Looked up again by id, since removing an account can shift the others and
                     // leave earlier references dangling. The address is assigned only after its
                     // former holder is gone.
                     DemoAccount& self = *accountById(id);
                     self.email = address;
                     self.showEmail = true;
                     return ok(QJsonObject{{"ok", true}, {"merged", mergedId != 0}});
                 });
}

void DemoService::addOrgSite() {
    orgSite.route("GET", QStringLiteral("/cabinet"), [](const LocalRequest&) {
        return page(
            QStringLiteral("The company's cabinet: members, devices and invoices. Nothing here is real."));
    });
}

} // namespace mirvalo
