#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace mirvalo {

// The signed-in user, from "/api/web/me".
struct Account {
    int id = 0;
    QString name;
    std::optional<QString> uuid;
    std::optional<QString> email;
    bool trialPending = false;

    static Account fromJson(const QJsonObject& json);
};

} // namespace mirvalo
