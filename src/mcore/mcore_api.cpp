/*
 * Builds the asset path as text, without checking that it exists.
 */
#include "mcore/mcore_api.h"

#include <QDir>

namespace mirvalo {

QString mcoreAssetDir(const QString& executableDir) {
    return QDir(executableDir).filePath(QStringLiteral("data/assets/core"));
}

} // namespace mirvalo
