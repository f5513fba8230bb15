#pragma once

#include "engine/recovery_journal.h"
#include "platform/platform.h"

#include <QString>

namespace mirvalo {

class EngineCommands;

// The recovery journal of this run, mirrored on disk in the folder only an administrator can write,
// since the next start acts on what it names. The parts of the engine change `entries` before each
// change to the machine and `save` it.
class JournalStore {
public:
    static inline const QString kFile = QStringLiteral("mirvalo_recovery.json");

    JournalStore(Platform platform, EngineCommands& commands);

    RecoveryJournal entries;

    // Empty when there is no protected folder: never a journal another process could write.
    QString path() const;
    // Writes the journal whole, or removes it once it names nothing.
    void save();

private:
    Platform _platform;
    EngineCommands& _commands;
};

} // namespace mirvalo
