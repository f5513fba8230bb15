#pragma once

#include "platform/signal_wait.h"

#include <QtTest>

namespace mirvalo::test {

// The test object; once it and everything its tests left have gone, the waits still queued end
// (`endPendingWaits`), before the application goes, as in the client's own `main`.
template <class TestObject> class EndingWaits final : private PendingWaitsEnd, public TestObject {};

} // namespace mirvalo::test

#define MIRVALO_TEST_MAIN(TestObject) QTEST_MAIN(mirvalo::test::EndingWaits<TestObject>)
#define MIRVALO_TEST_GUILESS_MAIN(TestObject) QTEST_GUILESS_MAIN(mirvalo::test::EndingWaits<TestObject>)
