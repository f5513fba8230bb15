/*
 * Builds the installer's file name from the version and finds its URL by looking for exactly that
 * name.
 */
#include "update/update_info.h"

namespace mirvalo {

QString UpdateInfo::installerName() const {
    return QStringLiteral("Mirvalo-Setup-") + version + QStringLiteral(".exe");
}

QString UpdateInfo::assetUrl() const {
    const QString name = installerName();
    const auto it = assets.constFind(name);
    if (it != assets.constEnd()) {
        return *it;
    }
    return downloadPage + name;
}

} // namespace mirvalo
