// Redaction of typical engine lines (an IPv4 address, an IPv6 address and a host name each, about
// 120 characters): the journal runs it on every line while diagnostics are on. Prints lines per
// second of this thread's CPU time.
#include "diag/diag_log.h"

#include <QtTest>
#include <ctime>

using namespace mirvalo;

namespace {

// CPU time of this thread: the machine is shared, and the goal is per core.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QStringList engineLines() {
    QStringList lines;
    for (int i = 0; i < 1000; ++i) {
        lines << QStringLiteral(
                     "win: verify: exit 203.0.113.%1 via 2a01:4f8:c17:%2::1 probe host cdn%3.example.org ok, "
                     "tun ifIndex=%4 ms=%5 rx=%6kB")
                     .arg(i % 250 + 1)
                     .arg(i, 0, 16)
                     .arg(i)
                     .arg(i % 40)
                     .arg(100 + i % 900)
                     .arg(i * 37);
    }
    return lines;
}

} // namespace

class BenchRedact : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typicalEngineLines() {
        const QStringList lines = engineLines();
        (void)DiagLog::redact(lines.first()); // the patterns compile once, before the clock runs
        qsizetype length = 0;
        for (const QString& line : lines) {
            length += line.size();
        }
        qint64 redacted = 0;
        const qint64 cpuStart = threadCpuNs();
        QBENCHMARK {
            for (const QString& line : lines) {
                (void)DiagLog::redact(line);
            }
            redacted += lines.size();
        }
        const qint64 ns = threadCpuNs() - cpuStart;
        qInfo("%.0f lines per CPU second (average line %lld characters)", double(redacted) * 1e9 / double(ns),
              qlonglong(length / lines.size()));
    }
};

QTEST_GUILESS_MAIN(BenchRedact)
#include "bench_redact.moc"
