/*
 * Empties the core's state folder on request and builds its path.
 */
#include "mcore/mcore_channel.h"

#include <QDir>
#include <QFileInfo>

namespace mirvalo {

McoreStateChannel::McoreStateChannel(QString stateDir)
    : _stateDir(std::move(stateDir)) {}

void McoreStateChannel::clearNative() {
    // QDir takes an empty path as the current directory, whose contents would be deleted below.
    if (_stateDir.isEmpty())
        return;
    QDir dir(_stateDir);
    if (!dir.exists())
        return;
    // Entries that cannot be removed stay; the caller does not wait for an answer.
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is removed as a link, so the recursion never follows it out of the
        // state folder.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

QString mcoreStateDir(const QString& executableDir) {
    return QDir(executableDir).filePath(QStringLiteral("data/core_state"));
}

} // namespace mirvalo
