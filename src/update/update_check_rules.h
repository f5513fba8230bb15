#pragma once

#include "update/update_info.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The pure rules of the update check: versions and the release feed.
namespace mirvalo {

// Trimmed, one leading "v" dropped, cut at the first "-", then at the first "+".
QString cleanVersion(const QString& version);
// The numbers of a cleaned version; none when empty or when a part is not a whole number that fits
// in 64 bits.
std::optional<QList<quint64>> parseVersion(const QString& version);
// Negative, zero or positive as a is older, equal or newer (missing parts count as 0).
int compareVersions(const QList<quint64>& a, const QList<quint64>& b);
// The release a feed's list offers to a client running `running`; none when it offers nothing.
std::optional<UpdateInfo> releaseFromFeed(const QByteArray& body, const QString& running,
                                          const QString& downloadPage);
// The feed's list when `body` is a non-empty JSON list.
bool isReleaseFeed(const QByteArray& body);

} // namespace mirvalo
