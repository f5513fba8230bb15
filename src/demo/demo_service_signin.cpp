// Sign-in and registration of the demo service: password, connection codes, e-mailed codes.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

#include <QUuid>

namespace mirvalo {

using namespace demo;

namespace {
// An unconfirmed trial runs for three hours, a confirmed one for fourteen days.
constexpr qint64 kPendingTrialSecs = 3 * 3600;
constexpr qint64 kTrialDays = 14;
// Wrong tries of one e-mailed code before it is void.
constexpr int kMaxCodeAttempts = 5;
// An address gets one sign-in letter a minute and at most five an hour.
constexpr qint64 kResendSecs = 60;
constexpr int kCodesPerHour = 5;

} // namespace

void DemoService::addSignInRoutes() {
    route("POST", QStringLiteral("/api/web/auth/email"), [this](const LocalRequest& request) {
        const QJsonObject body = requestJson(request);
        const DemoAccount* a = account(normalEmail(body));
        // The null test must come first, as the password is read through the pointer. An unknown
        // address and a wrong password get the same answer, so it does not reveal which was wrong.
        if (a == nullptr || a->password != body.value("password").toString()) {
            return refusal("invalid_credentials", 401);
        }
        return ok(
            QJsonObject{{"token", newSession(a->id, QStringLiteral("Mirvalo for Windows"),
                                             QStringLiteral("windows"), QDateTime::currentDateTimeUtc())}});
    });
}

// Two ways in without a password: a code that loginCodeReply() issued to an account already signed
// in, and a code sent by letter to the account's address.
void DemoService::addCodeSignInRoutes() {
    route("POST", QStringLiteral("/api/web/auth/code"),
          [this](const LocalRequest& request) { return loginByCode(request); });
    route("POST", QStringLiteral("/api/web/auth/email-code/send"),
          [this](const LocalRequest& request) { return emailCodeSend(request); });
    route("POST", QStringLiteral("/api/web/auth/email-code/verify"),
          [this](const LocalRequest& request) { return emailCodeVerify(request); });
}

LocalReply DemoService::loginCodeReply(const LocalRequest& request) {
    const DemoAccount* a = accountOf(request);
    if (a == nullptr) {
        return LocalReply::json(R"({"detail":"not_authenticated"})", 401);
    }
    return ok(QJsonObject{{"code", issueLoginCode(a->id)}, {"ttl", kCodeTtlSecs}});
}

// Expired codes are swept out first, so the table holds only live ones and old digits become
// available again. An account may have several live codes at once.
QString DemoService::issueLoginCode(int accountId) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    _loginCodes.removeIf([&now](const QHash<QString, LoginCode>::iterator it) { return it->expires <= now; });
    QString code;
    // The digits alone are the key, so a repeat would overwrite another live code and sign its
    // user in to the wrong account.
    do {
        code = sixDigits();
    } while (_loginCodes.contains(code));
    _loginCodes.insert(code, LoginCode{accountId, now.addSecs(kCodeTtlSecs)});
    return code;
}

LocalReply DemoService::loginByCode(const LocalRequest& request) {
    const QString code = requestJson(request).value("code").toString().trimmed();
    const auto found = _loginCodes.constFind(code);
    if (code.isEmpty() || found == _loginCodes.cend()) {
        return refusal("invalid_code", 400);
    }
    // Copied before the erase, which invalidates the iterator. The code is spent even if it turns
    // out to be expired, so a second try with it gets invalid_code.
    const LoginCode login = *found;
    // Good once.
    _loginCodes.erase(found);
    if (login.expires <= QDateTime::currentDateTimeUtc()) {
        return refusal("code_expired", 400);
    }
    // The account may have been removed by a merge while its code was still waiting.
    if (accountById(login.accountId) == nullptr) {
        return refusal("invalid_code", 400);
    }
    return ok(QJsonObject{{"token", newSession(login.accountId, QStringLiteral("Mirvalo for Windows"),
                                               QStringLiteral("windows"), QDateTime::currentDateTimeUtc())}});
}

LocalReply DemoService::emailCodeSend(const LocalRequest& request) {
    const QString address = normalEmail(requestJson(request));
    if (!plausibleEmail(address)) {
        return refusal("invalid_email", 422);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Creates an empty list on the first request for an address; the reference lets the lines
    // below edit it in place.
    QList<QDateTime>& sent = _emailCodeSends[address];
    sent.removeIf([&now](const QDateTime& at) { return at.secsTo(now) >= 3600; });
    // Times are appended in order, so the last is the newest.
    if (!sent.isEmpty() && sent.last().secsTo(now) < kResendSecs) {
        return refusal("too_soon", 429);
    }
    // The hour slides: after letters at 12:00, 12:05, 12:10, 12:20 and 12:30, a request at 12:45
    // is refused, and one at 13:00 passes because the first has dropped out. Refused requests are
    // not added and do not extend the wait.
    if (sent.size() >= kCodesPerHour) {
        return refusal("too_many_codes", 429);
    }
    // Recorded before the account is looked up, so the limits act alike on unknown addresses.
    // Otherwise a quick second request would show which addresses are registered.
    sent.append(now);
    // The same answer for an address of no account: the answer tells nobody who is registered.
    const DemoAccount* a = account(address);
    if (a != nullptr && a->showEmail) {
        const QString code = sixDigits();
        // Replaces any earlier code for the address, so only the newest letter works, with its
        // attempts back at 0.
        _emailCodes.insert(address, EmailCode{code, now.addSecs(kCodeTtlSecs), 0});
        mailbox.send(
            address, QStringLiteral("Your Mirvalo sign-in code"),
            QStringLiteral("Your code to sign in to Mirvalo: %1\nIt is valid for 10 minutes. If you did "
                           "not ask for it, ignore this letter.")
                .arg(code));
    }
    return ok(QJsonObject{{"ok", true}});
}

LocalReply DemoService::emailCodeVerify(const LocalRequest& request) {
    const QJsonObject body = requestJson(request);
    const QString address = normalEmail(body);
    const auto pending = _emailCodes.find(address);
    if (pending == _emailCodes.end()) {
        return refusal("invalid_code", 400);
    }
    // Checked before the attempts and the digits, so an old code gets code_expired whatever was
    // typed.
    if (pending->expires <= QDateTime::currentDateTimeUtc()) {
        _emailCodes.erase(pending);
        return refusal("code_expired", 400);
    }
    // Five tries are compared; the sixth removes the code and gets 429 even if its digits are
    // right. Later tries find nothing and get invalid_code.
    if (++pending->attempts > kMaxCodeAttempts) {
        _emailCodes.erase(pending);
        return refusal("too_many_attempts", 429);
    }
    if (body.value("code").toString().trimmed() != pending->code) {
        return refusal("invalid_code", 400);
    }
    _emailCodes.erase(pending);
    // Looked up only now, since the account may have changed its address or been merged after the
    // letter went out.
    const DemoAccount* a = account(address);
    if (a == nullptr) {
        return refusal("invalid_code", 400);
    }
    return ok(QJsonObject{{"token", newSession(a->id, QStringLiteral("Mirvalo for Windows"),
                                               QStringLiteral("windows"), QDateTime::currentDateTimeUtc())}});
}

// Empty when no account has the address or the one that does has no nonce. The input is trimmed
// and lowered to compare with the stored form.
QString DemoService::activationLink(const QString& email) const {
    const QString address = email.trimmed().toLower();
    for (const DemoAccount& a : _accounts) {
        if (a.email == address && !a.activationNonce.isEmpty()) {
            return origin() + QStringLiteral("/telegram/activate?start=") + a.activationNonce;
        }
    }
    return {};
}

// All checks run before anything is created, so a refused registration uses up no id and leaves no
// account or session.
LocalReply DemoService::registerAccount(const LocalRequest& request) {
    const QJsonObject body = requestJson(request);
    const QString email = normalEmail(body);
    const QString name = body.value("name").toString().trimmed();
    const QString password = body.value("password").toString();
    if (name.isEmpty()) {
        return refusal("name_required", 422);
    }
    if (!plausibleEmail(email)) {
        return refusal("invalid_email", 422);
    }
    if (password.size() < 8) {
        return refusal("password_too_short", 422);
    }
    if (account(email) != nullptr) {
        return refusal("email_exists", 409);
    }
    DemoAccount a;
    // Taken from a running counter, not from the list's size, so removing an account does not make
    // an id come up twice.
    a.id = _nextAccountId++;
    a.name = name;
    a.email = email;
    a.password = password;
    a.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.isTrial = true;
    a.expiresAt = QDateTime::currentDateTimeUtc().addSecs(kPendingTrialSecs);
    a.deviceLimit = 1;
    a.deviceSlots = 1;
    // Unique through the id: account 12 gets "R12". The capital letter matters, because the apply
    // route turns its input into upper case.
    a.referral.code = QStringLiteral("R%1").arg(a.id);
    a.referral.canApply = true;
    a.confirmed = false;
    a.activationNonce = QUuid::createUuid().toString(QUuid::Id128);
    // The list takes a copy, so every field must be set by now. activationLink() below searches
    // this list and would return nothing if called earlier.
    _accounts.append(a);
    const QString token = newSession(a.id, QStringLiteral("Mirvalo for Windows"), QStringLiteral("windows"),
                                     QDateTime::currentDateTimeUtc());
    return ok(QJsonObject{{"token", token}, {"activated", false}, {"activate_link", activationLink(email)}});
}

void DemoService::addRegistrationRoutes() {
    route("POST", QStringLiteral("/api/web/auth/register"),
          [this](const LocalRequest& request) { return registerAccount(request); });
    // The nonce is not renewed, so the link is the one given at registration and both copies work.
    accountRoute("POST", QStringLiteral("/api/web/resend-activation"),
                 [this](DemoAccount& a, const LocalRequest&) {
                     // Nothing to confirm for an account of the table or a confirmed one.
                     return !a.confirmed ? ok(QJsonObject{{"activate_link", activationLink(a.email)}})
                                         : ok(QJsonObject{});
                 });
    // Stands in for the bot's Start button: opening the link confirms the registration.
    server.route("GET", QStringLiteral("/telegram/activate"), [this](const LocalRequest& request) {
        const QString nonce = request.query.queryItemValue(QStringLiteral("start"));
        for (DemoAccount& a : _accounts) {
            // Accounts without a nonce hold an empty one, so a link with no start value must not
            // match them.
            if (!nonce.isEmpty() && a.activationNonce == nonce) {
                // Opening the link again shows the same page but changes nothing; without this
                // test each visit would restart the trial.
                if (!a.confirmed) {
                    a.confirmed = true;
                    // Counted from the confirmation, replacing the three pending hours instead of
                    // adding to them.
                    a.expiresAt = QDateTime::currentDateTimeUtc().addDays(kTrialDays);
                    // Derived from the account id, so each confirmed account gets its own: id 12
                    // gives 700200012.
                    a.telegramId = 700200000 + a.id;
                }
                return page(QStringLiteral("Registration confirmed: go back to the app."));
            }
        }
        return page(QStringLiteral("This link confirms nothing."), 404);
    });
}

} // namespace mirvalo
