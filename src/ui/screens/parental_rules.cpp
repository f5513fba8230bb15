/*
 * Translates between the service's JSON and the parental screens. In one direction a device record
 * becomes a PcItem, from which the status and device lines are composed; in the other, the
 * editor's values are checked and packed into a rules record. parentalCheck is meant to run before
 * parentalRules, which itself refuses nothing. The functions keep no state, and the texts come
 * from mt() in the language of the moment.
 */
#include "ui/screens/parental_rules.h"

#include "i18n/mstrings.h"
#include "parental/host_names.h"
#include "parental/parental_schedule.h"

#include <QJsonArray>
#include <algorithm>
#include <climits>
#include <cmath>

namespace mirvalo {

namespace {

// Blank text counts as missing, so a name of spaces falls back to the platform's name. Other text
// is returned untrimmed.
std::optional<QString> optText(const QJsonValue& value) {
    if (!value.isString() || value.toString().trimmed().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

int intOf(const QJsonValue& value) {
    const double d = value.isString() ? value.toString().toDouble() : value.toDouble();
    // Clamped before the cast, because converting a double outside int's range is undefined: 1e12
    // becomes INT_MAX. "12" gives 12; "abc", infinity and NaN give 0.
    return std::isfinite(d) ? int(std::clamp(d, double(INT_MIN), double(INT_MAX))) : 0;
}

} // namespace

bool PcItem::enabled() const {
    return rules && rules->value(QStringLiteral("enabled")) == QJsonValue(true);
}

QString PcItem::displayName() const {
    return name ? *name : pcPlatformName(platform);
}

PcItem PcItem::fromJson(const QJsonObject& json) {
    PcItem item;
    item.id = intOf(json.value(QStringLiteral("id")));
    item.name = optText(json.value(QStringLiteral("name")));
    item.platform = optText(json.value(QStringLiteral("platform")));
    item.isMe = json.value(QStringLiteral("is_me")) == QJsonValue(true);
    const QJsonValue rules = json.value(QStringLiteral("rules"));
    // A null or any other non-object leaves rules unset, which enabled() reads as off.
    if (rules.isObject()) {
        item.rules = rules.toObject();
    }
    return item;
}

QString pcPlatformName(const std::optional<QString>& platform) {
    // A missing platform turns into empty text, matches no case and gets the "other" name. The
    // match is exact, so "iOS" would end there too.
    const QString p = platform.value_or(QString());
    if (p == QLatin1String("android")) {
        return QStringLiteral("Android");
    }
    if (p == QLatin1String("ios")) {
        return mt(QStringLiteral("acct.platformIos"));
    }
    if (p == QLatin1String("windows")) {
        return QStringLiteral("Windows");
    }
    if (p == QLatin1String("macos")) {
        return QStringLiteral("Mac");
    }
    if (p == QLatin1String("tvos")) {
        return QStringLiteral("Apple TV");
    }
    return mt(QStringLiteral("acct.platformOther"));
}

QString pcStatus(const PcItem& item) {
    if (!item.enabled()) {
        return mt(QStringLiteral("pc.off"));
    }
    QStringList parts{mt(QStringLiteral("pc.on"))};
    // Safe to dereference: enabled() is true only when rules are present.
    const QJsonObject& rules = *item.rules;
    if (ParentalSchedule::fromJson(rules.value(QStringLiteral("schedule"))).hasWindow()) {
        parts << mt(QStringLiteral("pc.bySchedule"));
    }
    // Groups and sites are counted together, so 2 presets and 3 hosts show as 5. A missing array
    // counts as 0.
    const qsizetype blocked = rules.value(QStringLiteral("presets")).toArray().size() +
                              rules.value(QStringLiteral("hosts")).toArray().size();
    if (blocked > 0) {
        parts << mt(QStringLiteral("pc.blockedN"), {{QStringLiteral("n"), QString::number(blocked)}});
    }
    return parts.join(QStringLiteral(" · "));
}

QString pcLine(const PcItem& item) {
    const QString status = pcStatus(item);
    // A device without a name already shows its platform as the title, so the line leaves it out:
    // "Android · Off" with a name, "Off" without.
    return item.name ? pcPlatformName(item.platform) + QStringLiteral(" · ") + status : status;
}

QString bannerLine(const std::optional<QDateTime>& opensAt, const QDateTime& now) {
    if (!opensAt) {
        return mt(QStringLiteral("pc.bannerSub"));
    }
    // Both times are made local before their dates are compared, since the day is what matters and
    // not the hours between: at 23:50, an opening at 07:00 next morning is "tomorrow", and ten
    // minutes later it is "today".
    const QDateTime at = opensAt->toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = at.toString(QStringLiteral("HH:mm"));
    if (at.date() == today) {
        return mt(QStringLiteral("pc.bannerToday"), {{QStringLiteral("time"), time}});
    }
    if (at.date() == today.addDays(1)) {
        return mt(QStringLiteral("pc.bannerTomorrow"), {{QStringLiteral("time"), time}});
    }
    return mt(
        QStringLiteral("pc.bannerDate"),
        {{QStringLiteral("date"), at.toString(QStringLiteral("dd.MM"))}, {QStringLiteral("time"), time}});
}

bool pinFormatOk(const QString& pin) {
    return pin.size() >= 4 && pin.size() <= kParentalPinMax &&
           std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString parentalCheck(const ParentalValues& v) {
    const QString pin = v.pin.trimmed();
    // A malformed PIN is reported even with control off, because parentalRules would send it all
    // the same. A PIN is required only when control is on and none is set yet.
    if (!pin.isEmpty() && !pinFormatOk(pin)) {
        return QStringLiteral("pc.errPinFormat");
    }
    if (v.enabled && !v.hasPin && pin.isEmpty()) {
        return QStringLiteral("pc.errPin");
    }
    // Equal ends are refused only for a window that is on. A start later than the end passes, such
    // as 1320 to 420, from 22:00 to 07:00.
    if ((v.wdOn && v.wdFrom == v.wdTo) || (v.weOn && v.weFrom == v.weTo)) {
        return QStringLiteral("pc.errTime");
    }
    return {};
}

QJsonObject parentalRules(const ParentalValues& v, int tzOffsetMinutes) {
    ParentalSchedule schedule;
    schedule.tzOffset = tzOffsetMinutes;
    if (v.wdOn) {
        // 1439 is 23:59, the last minute of a day. A window that is off stays unset in the
        // schedule, and its hours are not sent.
        schedule.weekdays = ParentalWindow{std::clamp(v.wdFrom, 0, 1439), std::clamp(v.wdTo, 0, 1439)};
    }
    if (v.weOn) {
        schedule.weekend = ParentalWindow{std::clamp(v.weFrom, 0, 1439), std::clamp(v.weTo, 0, 1439)};
    }
    QJsonObject rules{{QStringLiteral("enabled"), v.enabled},
                      {QStringLiteral("schedule"), schedule.toJson()},
                      {QStringLiteral("presets"), QJsonArray::fromStringList(v.presets)},
                      // As typed: the controlled device makes host names of them.
                      {QStringLiteral("hosts"), QJsonArray::fromStringList(splitHostList(v.sites))}};
    const QString pin = v.pin.trimmed();
    // The key is left out when no PIN was typed, so the record does not carry an empty one.
    // Trimming matches parentalCheck: the text checked is the text sent.
    if (!pin.isEmpty()) {
        rules.insert(QStringLiteral("pin"), pin);
    }
    return rules;
}

} // namespace mirvalo
