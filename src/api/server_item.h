#pragma once

#include <QList>
#include <QString>

namespace mirvalo {

// One server the user can pick.
struct ServerItem {
    int id = 0;
    QString title;
    QString flag;
    QString subtitle;
    QString name; // lower-case country code, may be empty
    QString region;

    bool isAuto() const { return id == 0; }
    bool russiaAccess() const { return id == 4; }
};

} // namespace mirvalo
