// Sign-in and registration of the demo service.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

#include <QUuid>

namespace mirvalo {

using namespace demo;

namespace {
// An unconfirmed trial runs for three hours, a confirmed one for fourteen days.
constexpr qint64 kPendingTrialSecs = 3 * 3600;
constexpr qint64 kTrialDays = 14;
} // namespace

void DemoService::addSignInRoutes() {
    route("POST", QStringLiteral("/api/web/auth/email"), [this](const LocalRequest& request) {
        const QJsonObject body = requestJson(request);
        const DemoAccount* a = account(normalEmail(body));
        if (a == nullptr || a->password != body.value("password").toString()) {
            return refusal("invalid_credentials", 401);
        }
        return ok(
            QJsonObject{{"token", newSession(a->id, QStringLiteral("Mirvalo for Windows"),
                                             QStringLiteral("windows"), QDateTime::currentDateTimeUtc())}});
    });
}

QString DemoService::activationLink(const QString& email) const {
    const QString address = email.trimmed().toLower();
    for (const DemoAccount& a : _accounts) {
        if (a.email == address && !a.activationNonce.isEmpty()) {
            return origin() + QStringLiteral("/telegram/activate?start=") + a.activationNonce;
        }
    }
    return {};
}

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
    a.id = _nextAccountId++;
    a.name = name;
    a.email = email;
    a.password = password;
    a.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.isTrial = true;
    a.expiresAt = QDateTime::currentDateTimeUtc().addSecs(kPendingTrialSecs);
    a.deviceLimit = 1;
    a.deviceSlots = 1;
    a.referral.code = QStringLiteral("R%1").arg(a.id);
    a.referral.canApply = true;
    a.confirmed = false;
    a.activationNonce = QUuid::createUuid().toString(QUuid::Id128);
    _accounts.append(a);
    const QString token = newSession(a.id, QStringLiteral("Mirvalo for Windows"), QStringLiteral("windows"),
                                     QDateTime::currentDateTimeUtc());
    return ok(QJsonObject{{"token", token}, {"activated", false}, {"activate_link", activationLink(email)}});
}

void DemoService::addRegistrationRoutes() {
    route("POST", QStringLiteral("/api/web/auth/register"),
          [this](const LocalRequest& request) { return registerAccount(request); });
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
            if (!nonce.isEmpty() && a.activationNonce == nonce) {
                if (!a.confirmed) {
                    a.confirmed = true;
                    a.expiresAt = QDateTime::currentDateTimeUtc().addDays(kTrialDays);
                    a.telegramId = 700200000 + a.id;
                }
                return page(QStringLiteral("Registration confirmed: go back to the app."));
            }
        }
        return page(QStringLiteral("This link confirms nothing."), 404);
    });
}

} // namespace mirvalo
