#include "support/test_platform.h"

namespace mirvalo::test {

TestPlatform::TestPlatform()
    : clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)) {
    system.exeDir = dir.path();
    system.tmpDir = dir.path();
}

} // namespace mirvalo::test
