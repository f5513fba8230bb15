#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mirvalo {

// A group of Russian services whose domains the user can send direct.
struct RouteService {
    QString id;
    QString ru;
    QString en;
    QStringList domains;

    // The title in the language in force.
    QString title() const;
};

// The catalogue, in the order the routing screen shows it.
const QList<RouteService>& routeServices();

// The domains of the selected services in catalogue order, each once.
QStringList serviceDomains(const QStringList& ids);

// Services of the Moscow city portal that must stay direct whatever the mode: two "domain:" and one
// "regexp:" pattern.
const QStringList& kCityPortalDirect();

} // namespace mirvalo
