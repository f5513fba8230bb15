#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mirvalo {

// One Start-menu application: its display name and its application identifier.
struct InstalledApp {
    QString label;
    QString package;
};

// PowerShell's JSON as applications: named ones, each identifier once (the first wins), sorted by
// name ignoring case. Empty output is an empty list; none when it is not JSON.
std::optional<QList<InstalledApp>> parseStartApps(const QString& out);

} // namespace mirvalo
