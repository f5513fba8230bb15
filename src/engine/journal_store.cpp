/*
 * Keeps the recovery file in step with `entries`, replacing it whole while they name something and
 * deleting it once they are empty. Problems are logged and not returned, so callers carry on
 * either way. Without a protected folder the journal stays in memory only.
 */
#include "engine/journal_store.h"

#include "engine/engine_commands.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirvalo {

JournalStore::JournalStore(Platform platform, EngineCommands& commands)
    : _platform(platform)
    , _commands(commands) {}

QString JournalStore::path() const {
    const QString dir = _platform.system.protectedDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(kFile);
}

void JournalStore::save() {
    const QString file = path();
    if (file.isEmpty())
        return;
    if (entries.empty()) {
        // A file that is already absent is no failure.
        if (QFileInfo::exists(file) && !QFile::remove(file))
            _commands.log(QStringLiteral("журнал восстановления не удалён: ") + file);
        return;
    }
    if (const std::optional<QString> why = replaceFile(file, entries.toJson()))
        _commands.log(QStringLiteral("журнал восстановления не записан: ") + file + QStringLiteral(": ") +
                      *why);
}

} // namespace mirvalo
