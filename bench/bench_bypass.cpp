// A bypass set of 20,000 prefixes: writing both netsh scripts and the context file, and the check of
// every line that runs before netsh is given a script.
#include "engine/bypass_script.h"
#include "engine/windows_vpn_controller.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirvalo;

namespace {

QStringList prefixes20000() {
    QStringList prefixes;
    for (int i = 0; i < 20000; ++i)
        prefixes << QStringLiteral("%1.%2.%3.0/24").arg(5 + i / 65536).arg((i / 256) % 256).arg(i % 256);
    return prefixes;
}

} // namespace

class BenchBypass : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void write20000Prefixes() {
        const QStringList prefixes = prefixes20000();
        QTemporaryDir dir;
        QBENCHMARK {
            const auto failed = bypass::writeFiles(dir.path(), prefixes, 12, QStringLiteral("192.0.2.1"),
                                                   QStringLiteral("smart"));
            QVERIFY(!failed);
        }
    }

    void check20000Lines() {
        const QByteArray script = bypass::addScript(prefixes20000(), 12, QStringLiteral("192.0.2.1"));
        QBENCHMARK {
            QVERIFY(!bypass::foreignLine(script, bypass::ScriptKind::add));
        }
    }
};

QTEST_GUILESS_MAIN(BenchBypass)
#include "bench_bypass.moc"
