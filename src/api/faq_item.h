#pragma once

#include <QJsonObject>
#include <QString>

namespace mirvalo {

// One question of the FAQ with its answer.
struct FaqItem {
    QString q;
    QString a;

    // The text form of whatever "q" and "a" hold; absent → empty.
    static FaqItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const FaqItem&) const = default;
};

} // namespace mirvalo
