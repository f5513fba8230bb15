// Writing a bypass set of 20,000 prefixes: both netsh scripts and the context file.
#include "engine/windows_vpn_controller.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirvalo;

class BenchBypass : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void write20000Prefixes() {
        QStringList prefixes;
        for (int i = 0; i < 20000; ++i)
            prefixes << QStringLiteral("%1.%2.%3.0/24").arg(5 + i / 65536).arg((i / 256) % 256).arg(i % 256);
        QTemporaryDir dir;
        QBENCHMARK {
            const auto failed = WindowsVpnController::writeBypassFiles(
                dir.path(), prefixes, 12, QStringLiteral("192.0.2.1"), QStringLiteral("smart"));
            QVERIFY(!failed);
        }
    }
};

QTEST_GUILESS_MAIN(BenchBypass)
#include "bench_bypass.moc"
