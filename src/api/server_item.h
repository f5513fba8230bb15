#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

namespace mirvalo {

class JsonReader;

// One server the user can pick.
struct ServerItem {
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString flag MEMBER flag)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString region MEMBER region)
    Q_PROPERTY(bool isAuto READ isAuto)
    Q_PROPERTY(bool russiaAccess READ russiaAccess)

public:
    int id = 0;
    QString title;
    QString flag;
    QString subtitle;
    QString name; // lower-case country code, may be empty
    QString region;

    bool isAuto() const { return id == 0; }
    bool russiaAccess() const { return id == 4; }

    // The service lists this server, but no server list of the client shows it.
    static constexpr int kUnlistedId = 5;

    // An entry is in code form ("name" a short Latin code, "country" its country) or in title form
    // ("name" the title, "country" the second line).
    static ServerItem read(JsonReader& json);
    // None when a field has the wrong JSON type.
    static std::optional<ServerItem> fromJson(const QJsonObject& json);
    // `items` without the unlisted server.
    static QList<ServerItem> listed(QList<ServerItem> items);
};

} // namespace mirvalo
