/*
 * Reads allowed hours from JSON, writes them back, and answers whether a moment is allowed and
 * when the next allowed minute comes. Times of day are minutes after midnight. ParentalSchedule
 * shifts a moment into its own zone, picks the weekday or weekend window, and leaves the minute
 * test to ParentalWindow; nextAllowed repeats that test minute by minute.
 */
#include "parental/parental_schedule.h"

#include <QRegularExpression>

namespace mirvalo {

namespace {
constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMinutesPerWeek = 7 * kMinutesPerDay;
} // namespace

std::optional<int> parseHhmm(const QJsonValue& value) {
    static const QRegularExpression kTime(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d{2}):(\\d{2})")));
    if (!value.isString()) {
        return std::nullopt;
    }
    const auto match = kTime.match(value.toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // "23:59" gives 1439, while "24:00" is refused; a window up to midnight ends at "00:00"
    // instead.
    if (hours > 23 || minutes >= 60) {
        return std::nullopt;
    }
    return hours * 60 + minutes;
}

QString ParentalWindow::fmt(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<ParentalWindow> ParentalWindow::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject map = value.toObject();
    const auto from = parseHhmm(map.value(QStringLiteral("from")));
    const auto to = parseHhmm(map.value(QStringLiteral("to")));
    // Equal ends must not get through: contains would take them as running over midnight and
    // accept every minute.
    if (!from || !to || *from == *to) {
        return std::nullopt;
    }
    return ParentalWindow{*from, *to};
}

QJsonObject ParentalWindow::toJson() const {
    return QJsonObject{{QStringLiteral("from"), fmt(from)}, {QStringLiteral("to"), fmt(to)}};
}

// For 22:00 to 06:00 (1320 to 360), 1380 passes the first test and 300 the second, while 360 is
// already outside.
bool ParentalWindow::contains(int m) const {
    return from < to ? (from <= m && m < to) : (m >= from || m < to);
}

ParentalSchedule ParentalSchedule::fromJson(const QJsonValue& value) {
    ParentalSchedule schedule;
    if (!value.isObject()) {
        return schedule;
    }
    const QJsonObject map = value.toObject();
    const QJsonValue offset = map.value(QStringLiteral("tz_offset"));
    if (offset.isDouble()) {
        // Clamped to a day either way: the zone of any place on earth, and no overflow below.
        schedule.tzOffset = int(qBound(-double(kMinutesPerDay), offset.toDouble(), double(kMinutesPerDay)));
    }
    // A missing or invalid window becomes none, which allowedAt treats as open all day.
    schedule.weekdays = ParentalWindow::fromJson(map.value(QStringLiteral("weekdays")));
    schedule.weekend = ParentalWindow::fromJson(map.value(QStringLiteral("weekend")));
    return schedule;
}

QJsonObject ParentalSchedule::toJson() const {
    const auto window = [](const std::optional<ParentalWindow>& w) {
        return w ? QJsonValue(w->toJson()) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{{QStringLiteral("tz_offset"), tzOffset},
                       {QStringLiteral("weekdays"), window(weekdays)},
                       {QStringLiteral("weekend"), window(weekend)}};
}

bool ParentalSchedule::allowedAt(const QDateTime& time) const {
    // After the shift, the UTC fields read as the schedule's local date and time. With an offset
    // of 180, Friday 21:30 UTC becomes Saturday 00:30, so the weekend window applies. The hours
    // after midnight are thus judged by the new day's window, not the one of the evening before.
    const QDateTime t = time.toUTC().addSecs(qint64(tzOffset) * 60);
    const auto& window = t.date().dayOfWeek() <= 5 ? weekdays : weekend;
    if (!window) {
        return true;
    }
    return window->contains(t.time().hour() * 60 + t.time().minute());
}

std::optional<QDateTime> ParentalSchedule::nextAllowed(const QDateTime& time) const {
    if (allowedAt(time)) {
        return std::nullopt;
    }
    const QDateTime utc = time.toUTC();
    // Seconds are dropped so that each probe falls on a whole minute, where windows open and
    // close: from 12:00:40 the first probe is 12:01:00. The result is in UTC.
    QDateTime t(utc.date(), QTime(utc.time().hour(), utc.time().minute()), Qt::UTC);
    for (int step = 0; step < kMinutesPerWeek; ++step) {
        t = t.addSecs(60);
        if (allowedAt(t)) {
            return t;
        }
    }
    return std::nullopt;
}

} // namespace mirvalo
