/*
 * Turns account values into the short strings shown on the account cards, keeping no state between
 * calls. A missing or unreadable value ends in a dash or a fallback wording, so callers can pass
 * optionals straight in.
 */
#include "ui/screens/account_rules.h"

#include "api/api_values.h"
#include "i18n/mstrings.h"

namespace mirvalo {

namespace {

QString text(const char* key, const MtParams& params = {}) {
    return mt(QLatin1String(key), params);
}

} // namespace

// The parts are reordered without checking that they are digits: "2025-03-09T10:00" becomes
// "09.03.2025". Ten characters that do not split into three at "-" come back unchanged.
QString shownDate(const std::optional<QString>& value) {
    if (!value || value->size() < 10) {
        return QStringLiteral("—");
    }
    const QString head = value->left(10);
    const QStringList parts = head.split(QLatin1Char('-'));
    if (parts.size() == 3) {
        return parts[2] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[0];
    }
    return head;
}

QString platformName(const std::optional<QString>& platform) {
    const QString p = platform.value_or(QString());
    if (p == QLatin1String("android")) {
        return QStringLiteral("Android");
    }
    if (p == QLatin1String("ios")) {
        return text("acct.platformIos");
    }
    if (p == QLatin1String("windows")) {
        return QStringLiteral("Windows");
    }
    if (p == QLatin1String("macos")) {
        return QStringLiteral("Mac");
    }
    if (p == QLatin1String("linux")) {
        return QStringLiteral("Linux");
    }
    // Matching is exact and case-sensitive, so a missing platform or "Android" with a capital also
    // ends here.
    return text("acct.platformOther");
}

QString seenText(const std::optional<QString>& lastSeen, const QDateTime& now) {
    const std::optional<QDateTime> seen = lastSeen ? parseServerTime(*lastSeen) : std::nullopt;
    if (!seen || !now.isValid()) {
        return text("acct.seenUnknown");
    }
    const qint64 minutes = seen->secsTo(now) / 60;
    // Seconds are cut to whole minutes, so 119 seconds count as 1. A time ahead of `now` gives a
    // negative number and reads the same way.
    if (minutes < 2) {
        return text("acct.seenNow");
    }
    if (minutes < 60) {
        return text("acct.seenMin", {{QStringLiteral("n"), QString::number(minutes)}});
    }
    const qint64 hours = minutes / 60;
    // 23 hours are still told in hours, while 24 to 47 hours divide down to 1 day.
    if (hours > 23) {
        return text("acct.seenDay", {{QStringLiteral("n"), QString::number(hours / 24)}});
    }
    return text("acct.seenHour", {{QStringLiteral("n"), QString::number(hours)}});
}

QString parentalWindowText(const std::optional<ParentalWindow>& window) {
    if (!window) {
        return text("pc.noLimit");
    }
    return ParentalWindow::fmt(window->from) + QStringLiteral("–") + ParentalWindow::fmt(window->to);
}

QString keyShown(const std::optional<QString>& key) {
    if (!key || key->size() < kShownKeyLength) {
        return QStringLiteral("—");
    }
    return key->left(kShownKeyLength) + QStringLiteral("…");
}

} // namespace mirvalo
