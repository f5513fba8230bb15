#pragma once

#include "api/server_item.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace mirvalo {

class JsonReader;

// The signed-in user, from "/api/web/me".
struct Account {
    int id = 0;
    QString name;
    std::optional<QString> uuid;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> tgUsername;
    std::optional<QString> expiresAt; // a service timestamp
    std::optional<QString> vlessLink;
    bool enabled = false;
    bool isTrial = false;
    bool trialPending = false;
    int deviceLimit = 0;
    int speedLimit = 0;
    int deviceSlots = 0;
    bool unlimited = false;
    int tavrinSlots = 0;
    QString tavrinBuyUrl;
    std::optional<qint64> telegramId;
    QList<ServerItem> servers; // as the service sent them, the unlisted one included
    QString plan;              // trimmed, lower case
    QList<ServerItem> lockedServers;
    QString org;
    bool orgAdmin = false;

    bool isOrg() const { return !org.isEmpty(); }
    // The organisation, else the plan's title; none for an unknown plan outside an organisation.
    std::optional<QString> planLabel() const;
    // Whole days from `now` to the expiry, truncated towards zero (negative once expired); none
    // without a readable expiry.
    std::optional<int> daysLeft(const QDateTime& now) const;

    static Account read(JsonReader& json);
    // None when a field has the wrong JSON type.
    static std::optional<Account> fromJson(const QJsonObject& json);
};

// The title of a plan code, none for a code the client does not know.
std::optional<QString> planTitle(const QString& plan);

} // namespace mirvalo
