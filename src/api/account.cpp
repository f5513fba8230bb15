/*
 * Turns the service's JSON user object into an Account and derives what the client shows from it.
 * Reading goes field by field through a JsonReader, which notes wrong types and lets the reading
 * go on; fromJson then drops the whole record if there was any fault. The plan label and the days
 * left are worked out on request from the stored texts.
 */
#include "api/account.h"

#include "api/api_values.h"
#include "api/json_reader.h"
#include "i18n/mstrings.h"

namespace mirvalo {

namespace {

QList<ServerItem> readServers(JsonReader& json, const char* key) {
    QList<ServerItem> out;
    for (const QJsonObject& item : json.objects(key)) {
        JsonReader entry = json.nested(item);
        out.append(ServerItem::read(entry));
    }
    return out;
}

// A JSON integer of any size (a Telegram id does not fit in an int).
std::optional<qint64> readId(JsonReader& json, const char* key) {
    // Going through a double is exact for integers up to 2^53 (9007199254740992). A key that is
    // present without a number is marked as a fault, while an absent one just gives none.
    const QJsonValue v = json.value(key);
    if (v.isDouble()) {
        return qint64(v.toDouble());
    }
    if (json.has(key)) {
        json.fault(QLatin1String(key));
    }
    return std::nullopt;
}

} // namespace

Account Account::read(JsonReader& json) {
    Account a;
    a.id = json.integer("id");
    a.name = json.text("name");
    a.uuid = json.optText("uuid");
    a.email = json.optText("email");
    a.phone = json.optText("phone");
    a.tgUsername = json.optText("tg_username");
    a.expiresAt = json.optText("expires_at");
    a.vlessLink = json.optText("vless_link");
    a.enabled = json.boolean("enabled");
    a.isTrial = json.boolean("is_trial");
    a.trialPending = json.boolean("trial_pending");
    a.deviceLimit = json.integer("device_limit");
    a.speedLimit = json.integer("speed_limit");
    a.deviceSlots = json.integer("device_slots");
    // When "unlimited" is not sent, a negative device limit decides: -1 gives true, 0 gives false.
    // The limit must therefore be read before this line.
    a.unlimited = json.boolean("unlimited", a.deviceLimit < 0);
    a.tavrinSlots = json.integer("tavrin_slots");
    a.tavrinBuyUrl = json.text("tavrin_buy_url").trimmed();
    a.telegramId = readId(json, "telegram_id");
    a.servers = readServers(json, "servers");
    a.plan = json.text("plan").trimmed().toLower();
    // Filtered here already, whereas `servers` keeps the full list and callers filter it
    // themselves.
    a.lockedServers = ServerItem::listed(readServers(json, "servers_locked"));
    const QJsonValue org = json.value("org");
    // An "org" that is not an object is passed over without a fault and leaves the name empty, so
    // isOrg() is false.
    if (org.isObject()) {
        a.org = json.nested(org.toObject()).textForm("name").trimmed();
    }
    a.orgAdmin = json.boolean("org_admin");
    return a;
}

std::optional<Account> Account::fromJson(const QJsonObject& json) {
    JsonReader reader(json);
    Account a = read(reader);
    if (reader.faulted()) {
        return std::nullopt;
    }
    return a;
}

std::optional<QString> Account::planLabel() const {
    if (isOrg()) {
        return org;
    }
    return planTitle(plan);
}

// With 36 hours left this is 129600 / 86400 = 1; from 23 hours before to 23 hours after the expiry
// it is 0.
std::optional<int> Account::daysLeft(const QDateTime& now) const {
    if (!expiresAt) {
        return std::nullopt;
    }
    const std::optional<QDateTime> expiry = parseServerTime(*expiresAt);
    if (!expiry) {
        return std::nullopt;
    }
    // Integer division truncates towards zero, as the days are counted.
    return int(now.secsTo(*expiry) / 86400);
}

// The match is exact, so the code must already be trimmed and in lower case, as Account::read
// leaves it.
std::optional<QString> planTitle(const QString& plan) {
    if (plan == QLatin1String("basic")) {
        return mt(QStringLiteral("plan.basic"));
    }
    if (plan == QLatin1String("standard")) {
        return mt(QStringLiteral("plan.standard"));
    }
    if (plan == QLatin1String("family")) {
        return mt(QStringLiteral("plan.family"));
    }
    if (plan == QLatin1String("full")) {
        return mt(QStringLiteral("plan.full"));
    }
    return std::nullopt;
}

} // namespace mirvalo
