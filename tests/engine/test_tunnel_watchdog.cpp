/*
 * Feeds scripted runs of probe outcomes to the watchdog and checks what it answers after each one,
 * so what is pinned is the counting of consecutive failures, with no timing or network involved.
 * The table-driven test builds a verdict string as long as its input, one watchdog per row; the
 * other test covers the default threshold and dropping an unfinished run.
 */
#include "engine/tunnel_watchdog.h"
#include "support/test_main.h"

#include <QtTest>

using namespace mirvalo;

class TestTunnelWatchdog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Probe outcomes ('+' ok, '-' failed) and what each record yields ('1' dead, '0' not).
    void countsConsecutiveFailures_data() {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("probes");
        QTest::addColumn<QString>("verdicts");
        QTest::newRow("three failures") << 3 << QStringLiteral("---") << QStringLiteral("001");
        QTest::newRow("an ok starts again") << 3 << QStringLiteral("--+---") << QStringLiteral("000001");
        QTest::newRow("stays dead") << 3 << QStringLiteral("-----") << QStringLiteral("00111");
        QTest::newRow("all fine") << 3 << QStringLiteral("+++") << QStringLiteral("000");
        // The run length goes 1, 0, 1, 2, so only the fourth probe reaches the threshold.
        QTest::newRow("threshold two") << 2 << QStringLiteral("-+--") << QStringLiteral("0001");
    }
    void countsConsecutiveFailures() {
        QFETCH(int, threshold);
        QFETCH(QString, probes);
        QFETCH(QString, verdicts);
        TunnelWatchdog watchdog{threshold};
        QString seen;
        for (QChar probe : probes)
            seen += watchdog.record(probe == u'+') ? u'1' : u'0';
        QCOMPARE(seen, verdicts);
    }

    void resetForgetsFailures() {
        TunnelWatchdog watchdog;
        QCOMPARE(watchdog.threshold, 3);
        watchdog.record(false);
        watchdog.record(false);
        watchdog.reset();
        QCOMPARE(watchdog.failures, 0);
        // Third failure in total but the first since the reset; a surviving count would reach 3
        // here and return true.
        QVERIFY(!watchdog.record(false));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestTunnelWatchdog)
#include "test_tunnel_watchdog.moc"
