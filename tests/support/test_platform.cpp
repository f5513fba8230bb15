#include "support/test_platform.h"

#include <QDir>

namespace mirvalo::test {

TestPlatform::TestPlatform()
    : clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)) {
    system.exeDir = dir.path();
    system.tmpDir = dir.path();
    // Apart from the temporary folder, as on Windows: what lies in one must never be taken from the other.
    system.protDir = dir.filePath(QStringLiteral("protected"));
    QDir().mkpath(system.protDir);
}

} // namespace mirvalo::test
