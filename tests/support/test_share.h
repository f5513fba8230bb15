#pragma once

#include <QByteArray>

namespace mirvalo::test {

// ctest may run a long test in several shares at once (mirvalo_test's SHARES sets
// MIRVALO_TEST_SHARE to "k/n"): a share takes every n-th row of the test's long table, from the
// k-th. Unset or unreadable, a run takes every row.
inline bool inShare(int row) {
    const QByteArray share = qgetenv("MIRVALO_TEST_SHARE");
    const qsizetype slash = share.indexOf('/');
    bool kRead = false;
    bool nRead = false;
    const int k = share.left(slash).toInt(&kRead);
    const int n = share.mid(slash + 1).toInt(&nRead);
    if (slash < 0 || !kRead || !nRead || n < 1 || k < 1 || k > n) {
        return true;
    }
    return row % n == k - 1;
}

} // namespace mirvalo::test
