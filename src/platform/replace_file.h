#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace mirvalo {

// Puts `bytes` in place of the file at `path` in one step: a reader, or the next start after a crash
// of this process, finds the old content or the new, never a part. A link at `path` is replaced, not
// written through. Returns why it failed, or none.
//
// The bytes are not flushed to the disk before the rename: the engine's journal and scripts describe
// routes that live only until the machine restarts, so they need to outlast this process, which the
// system's file cache does, not a power cut. A flush would make every write wait for the disk on the
// GUI thread (100 ms and more while the disk is busy).
std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes);

} // namespace mirvalo
