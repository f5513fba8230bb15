#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace mirvalo {

// An allowed span of the day in minutes after midnight. With from < to it is [from, to); with
// from > to it runs over midnight. The ends are never equal.
struct ParentalWindow {
    int from = 0;
    int to = 0;

    // A map whose "from" and "to" are valid, different times; else none.
    static std::optional<ParentalWindow> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    bool contains(int minuteOfDay) const;

    // "HH:MM".
    static QString fmt(int minutes);
};

// Exactly two-digit hours (at most 23) and minutes (below 60) as minutes after midnight.
std::optional<int> parseHhmm(const QJsonValue& value);

// Allowed hours for weekdays and the weekend, in the schedule's own zone. A day type without a
// window is open all day.
struct ParentalSchedule {
    int tzOffset = 180; // minutes east of UTC
    std::optional<ParentalWindow> weekdays;
    std::optional<ParentalWindow> weekend;

    // Anything but a map gives the default schedule.
    static ParentalSchedule fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    bool hasWindow() const { return weekdays || weekend; }
    bool allowedAt(const QDateTime& time) const;
    // The first allowed whole minute after `time` within a week; none when `time` is allowed.
    std::optional<QDateTime> nextAllowed(const QDateTime& time) const;
};

} // namespace mirvalo
