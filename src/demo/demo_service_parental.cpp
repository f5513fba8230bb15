// Parental control in the demo service: the account's devices with their rules, the blockable
// groups, saving rules with the service's refusals, this computer's own rules and the PIN that
// signing out takes when it is controlled (a child's account, or the demo's --controlled).
#include "demo/demo_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace mirvalo {

namespace {

// Serves parental rules from a list of devices held in memory and tells this computer which rules
// it is under. The routes share _pcDevices, which addParentalRoutes() fills and parentalSet()
// edits, while controlledFor() decides whether the caller may manage others or is controlled
// itself. A controlled caller is refused the list and any saving, but can read its own rules and
// try the PIN. Wrong PINs gather in _unlockFailures until they age out.
LocalReply answer(const QJsonObject& body, int status = 200) {
    return LocalReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

// The error sits beside "ok": false in the body, so a client can read the reason without relying
// on the status alone.
LocalReply refused(const char* error, int status) {
    return answer(QJsonObject{{"ok", false}, {"error", error}}, status);
}

QJsonObject window(const char* from, const char* to) {
    return QJsonObject{{"from", from}, {"to", to}};
}

// "HH:MM" with hours up to 23 and minutes up to 59.
bool validTime(const QJsonValue& value) {
    // Both parts need two digits: "09:30" passes, "9:30" and "24:00" do not.
    static const QRegularExpression kTime(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return value.isString() && kTime.match(value.toString()).hasMatch();
}

// A window is absent (null) or two valid, different times.
bool validWindow(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) {
        return true;
    }
    // Only equal times are refused, so a window may run past midnight, such as "22:00" to "06:00".
    // A value that is not an object turns into an empty one here and fails the isObject() test.
    const QJsonObject w = value.toObject();
    return value.isObject() && validTime(w.value("from")) && validTime(w.value("to")) &&
           w.value("from") != w.value("to");
}

// Four to eight digits, handled as text, so leading zeros count: "0246" and "246" are different,
// and the second is too short.
bool validPin(const QString& pin) {
    static const QRegularExpression kPin(QStringLiteral("^[0-9]{4,8}$"));
    return kPin.match(pin).hasMatch();
}

} // namespace

void DemoService::addParentalRoutes() {
    // Brand names read the same in both languages.
    _pcPresets = QJsonArray{QJsonObject{{"id", "youtube"}, {"title", "YouTube"}},
                            QJsonObject{{"id", "tiktok"}, {"title", "TikTok"}},
                            QJsonObject{{"id", "roblox"}, {"title", "Roblox"}},
                            QJsonObject{{"id", "discord"}, {"title", "Discord"}},
                            QJsonObject{{"id", "twitch"}, {"title", "Twitch"}}};
    // tz_offset is in minutes, as in setControlled(): 180 is UTC+3. has_pin only says that a PIN
    // exists; the PIN itself is in the device record below.
    const QJsonObject laptopRules{
        {"enabled", true},
        {"schedule", QJsonObject{{"tz_offset", 180},
                                 {"weekdays", window("16:00", "20:00")},
                                 {"weekend", window("10:00", "21:00")}}},
        {"presets", QJsonArray{"youtube", "tiktok"}},
        {"hosts", QJsonArray{"casino.example", "https://Пример.РФ/игры", "games.example.org"}},
        {"has_pin", true}};
    // The entries cover the cases a client has to draw: no rules at all, active rules with a PIN,
    // rules switched off, a device without a name, and this computer, which parentalSet() refuses
    // to change. Assigning the list again discards whatever was saved.
    _pcDevices = {
        {2, QJsonValue("Pixel"), QStringLiteral("android"), false, std::nullopt, {}},
        {3, QJsonValue("Ноутбук Лены"), QStringLiteral("windows"), false, laptopRules,
         QStringLiteral("2468")},
        {4,
         QJsonValue("iPhone Миши"),
         QStringLiteral("ios"),
         false,
         QJsonObject{{"enabled", false}, {"has_pin", false}},
         {}},
        {5, QJsonValue(QJsonValue::Null), QStringLiteral("android"), false, std::nullopt, {}},
        {1, QJsonValue("This computer"), QStringLiteral("windows"), true, std::nullopt, {}},
    };

    accountRoute("GET", QStringLiteral("/api/web/parental"),
                 [this](DemoAccount& a, const LocalRequest&) { return parentalList(a); });
    accountRoute("GET", QStringLiteral("/api/web/parental/self"),
                 [this](DemoAccount& a, const LocalRequest&) { return parentalSelf(a); });
    accountRoute("POST", QStringLiteral("/api/web/parental/set"),
                 [this](DemoAccount& a, const LocalRequest& request) { return parentalSet(a, request); });
    accountRoute("POST", QStringLiteral("/api/web/parental/unlock"),
                 [this](DemoAccount& a, const LocalRequest& request) { return parentalUnlock(a, request); });
}

void DemoService::setControlled(bool controlled) {
    _controlled = controlled;
    // Cleared on every switch, so wrong PINs from before do not count against the new state.
    _unlockFailures.clear();
    if (!controlled) {
        return;
    }
    // Closed now in this machine's zone, open from two whole hours on for two hours.
    const QDateTime now = QDateTime::currentDateTime();
    // The modulo carries the hour over midnight. At 14:50 the window is "16:00" to "18:00"; at
    // 21:40 it is "23:00" to "01:00"; at 22:10 it is "00:00" to "02:00". The opening is thus one
    // to two hours away.
    const int opens = (now.time().hour() + 2) % 24;
    const QString from = QStringLiteral("%1:00").arg(opens, 2, 10, QLatin1Char('0'));
    const QString to = QStringLiteral("%1:00").arg((opens + 2) % 24, 2, 10, QLatin1Char('0'));
    const QJsonObject w{{"from", from}, {"to", to}};
    // offsetFromUtc() counts seconds and the rules use minutes: 10800 / 60 = 180. Weekdays and the
    // weekend get the same window, so the day of the week makes no difference.
    _ownSchedule = QJsonObject{{"tz_offset", now.offsetFromUtc() / 60}, {"weekdays", w}, {"weekend", w}};
}

LocalReply DemoService::parentalList(const DemoAccount& account) const {
    if (controlledFor(account)) {
        return refused("controlled_device", 403);
    }
    QJsonArray items;
    for (const ParentalDevice& d : _pcDevices) {
        QJsonObject item{{"id", d.id}, {"name", d.name}, {"platform", d.platform}, {"is_me", d.isMe}};
        // A device that never had rules is sent with an explicit null, which differs from rules
        // that are present but disabled. The PIN is not part of the item.
        item.insert("rules", d.rules ? QJsonValue(*d.rules) : QJsonValue(QJsonValue::Null));
        items.append(item);
    }
    return answer(QJsonObject{{"ok", true}, {"items", items}, {"presets", _pcPresets}});
}

// Three cases, tested in this order: not controlled, controlled through the account, and
// controlled through setControlled(), whose schedule wins if both apply. Each answer carries the
// service's UTC time.
LocalReply DemoService::parentalSelf(const DemoAccount& account) const {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    if (!controlledFor(account)) {
        return answer(
            QJsonObject{{"ok", true}, {"enabled", false}, {"block_hosts", QJsonArray{}}, {"now_utc", now}});
    }
    if (!_controlled) {
        // A child's account: its own rules on every device.
        return answer(QJsonObject{{"ok", true},
                                  {"enabled", true},
                                  {"schedule", account.parental.schedule},
                                  {"block_hosts", QJsonArray::fromStringList(account.parental.blockHosts)},
                                  {"now_utc", now}});
    }
    return answer(QJsonObject{{"ok", true},
                              {"enabled", true},
                              {"schedule", _ownSchedule},
                              {"block_hosts", QJsonArray{"casino.example", "https://Пример.РФ/игры"}},
                              {"now_utc", now}});
}

// Every check comes before the first write, so a refused request leaves the device's rules and PIN
// as they were.
LocalReply DemoService::parentalSet(const DemoAccount& account, const LocalRequest& request) {
    if (controlledFor(account)) {
        return refused("controlled_device", 403);
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // A missing or non-numeric id becomes -1, which none of the listed devices has, and ends as
    // not_found.
    const int id = body.value("id").toInt(-1);
    const auto device = std::find_if(_pcDevices.begin(), _pcDevices.end(),
                                     [id](const ParentalDevice& d) { return d.id == id; });
    if (device == _pcDevices.end()) {
        return refused("not_found", 404);
    }
    if (device->isMe) {
        return refused("self", 403);
    }
    const QString pin = body.value("pin").toString();
    // Tests for the key, not the text: a PIN that is sent but empty is bad_pin. Past this point an
    // empty pin means that none was sent.
    if (body.contains("pin") && !validPin(pin)) {
        return refused("bad_pin", 422);
    }
    // Only a JSON true switches the rules on; 1 or "true" counts as off.
    const bool enabled = body.value("enabled") == QJsonValue(true);
    const bool hadPin = device->rules && device->rules->value("has_pin") == QJsonValue(true);
    // A PIN is needed just when enabling rules on a device that has none yet; later saves may
    // leave it out.
    if (enabled && !hadPin && pin.isEmpty()) {
        return refused("pin_required", 422);
    }
    // A missing schedule becomes an empty object, whose two windows are undefined and therefore
    // valid.
    const QJsonObject schedule = body.value("schedule").toObject();
    if (!validWindow(schedule.value("weekdays")) || !validWindow(schedule.value("weekend"))) {
        return refused("bad_time", 422);
    }
    // Kept as it came; only the PIN stays out of the rules.
    QJsonObject rules{{"enabled", enabled},
                      {"schedule", schedule},
                      {"presets", body.value("presets").toArray()},
                      {"hosts", body.value("hosts").toArray()},
                      {"has_pin", hadPin || !pin.isEmpty()}};
    // Replaces the rules as a whole: presets or hosts left out of the request become empty lists.
    // has_pin is carried over, so it stays true once a PIN was set.
    device->rules = rules;
    // Without a new PIN the stored one stays in force.
    if (!pin.isEmpty()) {
        device->pin = pin;
    }
    return answer(QJsonObject{{"ok", true}});
}

LocalReply DemoService::parentalUnlock(const DemoAccount& account, const LocalRequest& request) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each failure ages out by itself after kUnlockLockSecs, so the lock lifts as soon as fewer
    // than kUnlockTries recent ones remain.
    _unlockFailures.removeIf([&now](const QDateTime& t) { return t.secsTo(now) >= kUnlockLockSecs; });
    // Comes before the PIN is read, so even the right one is refused while locked. Such a refused
    // try is not recorded and does not prolong the lock.
    if (_unlockFailures.size() >= kUnlockTries) {
        return refused("too_many", 429);
    }
    const QString pin = QJsonDocument::fromJson(request.body).object().value("pin").toString();
    // A caller that is not controlled has nothing to unlock and passes with any PIN.
    if (!controlledFor(account) || pin == kChildPin) {
        return answer(QJsonObject{{"ok", true}});
    }
    _unlockFailures.append(now);
    return refused("bad_pin", 403);
}

} // namespace mirvalo
