// Recovery after a crash, a kill or a power cut: the journal names what the engine put into the
// machine's routing, and the next start undoes it before any connect, whatever step the last run
// ended at.
#include "support/test_main.h"
#include "test_windows_world.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <optional>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

// The machine as far as a run of the client can change it.
struct Machine {
    QStringList routes;
    QStringList adapters;
    QStringList bypassFiles;
    friend bool operator==(const Machine&, const Machine&) = default;
};

// Takes the snapshot that the tests compare before and after a recovery. The host is first brought
// in line with the simulated core, so an adapter change the core has made is already in the lists
// when they are read.
Machine machine(WindowsWorld& w) {
    w.host.syncCore();
    Machine m;
    for (const auto& r : w.host.routes)
        m.routes << QStringLiteral("%1 via %2 if %3").arg(r.prefix, r.nextHop).arg(r.ifIndex);
    for (const auto& a : w.host.adapters)
        m.adapters << QStringLiteral("%1 %2").arg(a.ifIndex).arg(a.name);
    // The add file is not looked at, so one left on disk makes no difference to a comparison. The
    // delete and context files are what has to be gone.
    for (const QString& name : {bypass::kDelFile, bypass::kCtxFile}) {
        if (w.hasBypass(name))
            m.bypassFiles << name;
    }
    // Routes are compared as a set: one removed and added again may sit elsewhere in the host's
    // table. Adapters keep the host's order.
    m.routes.sort();
    return m;
}

// Comparing these texts instead of the structs lets a failed QCOMPARE print both states in full.
QString describe(const Machine& m) {
    return QStringLiteral("routes [%1] adapters [%2] files [%3]")
        .arg(m.routes.join(QStringLiteral("; ")), m.adapters.join(QStringLiteral("; ")),
             m.bypassFiles.join(QStringLiteral("; ")));
}

// Puts arbitrary bytes where the next start will look for its journal. QVERIFY returns from this
// helper alone, so on a failure the test is marked failed but the caller runs on. The file is
// closed, and so flushed, when the helper returns.
void writeJournal(WindowsWorld& w, const QByteArray& bytes) {
    const QString path = w.vpn().journalPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The client's process ends where it stands: no teardown, its core gone with it.
void endClient(WindowsWorld& w) {
    // The controller goes first, so that none of its code sees the core restart or the host's
    // clean-up after the process. Lifting the refusal comes last: commands must work again for the
    // next start, which the tests make by calling w.vpn() after this.
    w.engine.reset();
    w.core.restart();
    w.host.clientEnded();
    w.host.refuseCommands = false;
}

} // namespace

// The tests share one pattern: take a snapshot, leave something behind, run recoverLeftovers() on
// a new controller and compare with the snapshot. Each builds its own WindowsWorld, so no state
// passes between them.
class TestWindowsRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aKilledConnectIsUndoneAtTheNextStart() {
        WindowsWorld w;
        w.useBypassRoutes();
        // Taken before the connect, so it is the state the recovery has to restore, not the one
        // the kill left.
        const Machine before = machine(w);
        w.connect(1);
        // The bypass set is laid in the background after the connect has finished. Without this
        // wait the kill could come before the set exists, and its removal would go untested.
        QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));
        QVERIFY(QFile::exists(w.vpn().journalPath()));
        endClient(w);
        // Shows that the kill really left something behind. Were the machine already as before,
        // the comparison below would pass without any recovery.
        QVERIFY(w.host.ipv6Blocked());
        QVERIFY(!w.host.tunnelAdapterIndexes().isEmpty());

        QCoro::waitFor(w.vpn().recoverLeftovers());
        QCOMPARE(describe(machine(w)), describe(before));
        QVERIFY(!QFile::exists(w.vpn().journalPath()));
        // These lines must be present, in any order. The exit codes matter: a route that had
        // vanished by other means would give the same final state but not "exit 0" here.
        const QStringList log = w.engineLog();
        for (const QString& line :
             {QStringLiteral("восстановление: прошлый запуск не снял своё — убираю, что названо в журнале"),
              QStringLiteral("восстановление: маршрут 0.0.0.0/1 через 172.19.0.1 (ifIndex=40) -> exit 0"),
              QStringLiteral("восстановление: маршрут 128.0.0.0/1 через 172.19.0.1 (ifIndex=40) -> exit 0"),
              QStringLiteral("восстановление: блок IPv6 ::/1 -> exit 0"),
              QStringLiteral("восстановление: блок IPv6 8000::/1 -> exit 0"),
              QStringLiteral("восстановление: маршрут к серверу 127.0.0.1 через 192.0.2.1 -> exit 0"),
              QStringLiteral("tun: удаление ifIndex=40 -> exit 0"),
              QStringLiteral("восстановление: готово")}) {
            QVERIFY2(log.contains(line), qPrintable(line + QStringLiteral("\n---\n") + log.join('\n')));
        }
    }

    // The seed is a data column so that a failing run can be repeated, and further seeds tried, by
    // adding a row.
    void killedAtEveryStepLeavesNothing_data() {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 11") << 11u;
    }
    void killedAtEveryStepLeavesNothing() {
        QFETCH(quint32, seed);
        // The dry run and each round start from the same seed, so they draw the same series of
        // answer delays, 0 to 2 ms. That keeps the command count of the dry run meaningful for the
        // rounds.
        const auto prepare = [seed](WindowsWorld& w, QRandomGenerator& rng) {
            rng.seed(seed);
            w.useBypassRoutes();
            w.host.answerDelayMs = [&rng] { return int(rng.bounded(3)); };
        };
        // One whole connect and disconnect: how many commands it takes.
        int total = 0;
        {
            WindowsWorld w;
            QRandomGenerator rng;
            prepare(w, rng);
            w.connect(1);
            QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));
            w.disconnect();
            // Removal of the bypass set can outlast the disconnect. Counting earlier would miss
            // its commands, and the loop would then never end a run at those steps.
            QVERIFY(w.waitUntil([&] { return !w.hasBypass(bypass::kDelFile); }));
            total = int(w.host.calls.size());
        }
        // Guards the loop below: with a total near zero it would run few rounds or none and still
        // pass.
        QVERIFY(total > 10);

        // n is the last command that still takes effect. With n = 1 the run dies right after its
        // first command, with n = total after the last one of the disconnect.
        for (int n = 1; n <= total; ++n) {
            WindowsWorld w;
            QRandomGenerator rng;
            prepare(w, rng);
            const Machine before = machine(w);
            int seen = 0;
            // The journal as the dead process left it: this one keeps running its code meanwhile.
            std::optional<QByteArray> journalAtDeath;
            QHash<QString, QByteArray> filesAtDeath;
            // Acts once, at the n-th command. From then on the host refuses commands, which stands
            // for the death of the process, and the journal and bypass files are copied at that
            // moment because the code still running may go on to change or delete them.
            w.host.afterCommand = [&](const SimulatedWindowsHost::Call&) {
                if (++seen != n)
                    return;
                w.host.refuseCommands = true;
                QFile file(w.vpn().journalPath());
                // When there is no journal yet the optional stays empty. That differs from an
                // empty file, which would be restored as an empty journal.
                if (file.open(QIODevice::ReadOnly))
                    journalAtDeath = file.readAll();
                for (const QString& name : machine(w).bypassFiles) {
                    QFile bypass(w.bypassFile(name));
                    if (bypass.open(QIODevice::ReadOnly))
                        filesAtDeath.insert(name, bypass.readAll());
                }
            };
            // Connect, wait for the bypass set, disconnect: ended after the n-th command on the way.
            auto connecting = w.vpn().connect(1);
            // Ends at whichever comes first: the death at command n, or a complete bypass set. The
            // second means that n lies in the disconnect.
            w.waitUntil([&] { return w.host.refuseCommands || w.vpn().bypassActive(); });
            if (!w.host.refuseCommands) {
                auto disconnecting = w.vpn().disconnect();
                w.waitUntil([&] {
                    // A finished disconnect is not enough, because the delete file disappears when
                    // the bypass set has been removed, and those commands count towards n too.
                    return w.host.refuseCommands ||
                           (disconnecting.isReady() && !w.hasBypass(bypass::kDelFile));
                });
            }
            // The path is read before endClient() destroys the controller that was using it.
            const QString journal = w.vpn().journalPath();
            endClient(w);
            // What the code wrote after the simulated death is dropped, and the copy from the
            // moment of death takes its place. If there was no journal then, there is none now.
            QFile::remove(journal);
            if (journalAtDeath)
                writeJournal(w, *journalAtDeath);
            // Its files as they were then, too.
            for (const QString& name : {bypass::kDelFile, bypass::kCtxFile}) {
                QFile::remove(w.bypassFile(name));
                // A file that did not exist at the moment of death stays deleted, even if the code
                // running on had created it since.
                if (!filesAtDeath.contains(name))
                    continue;
                QFile bypass(w.bypassFile(name));
                QVERIFY(bypass.open(QIODevice::WriteOnly));
                bypass.write(filesAtDeath.value(name));
            }
            // The recovery runs without random delays. It also ends the host's use of this round's
            // generator.
            w.host.answerDelayMs = nullptr;
            QCoro::waitFor(w.vpn().recoverLeftovers());
            const Machine after = machine(w);
            QVERIFY2(after == before, qPrintable(QStringLiteral("ended after command %1 of %2: %3, was %4")
                                                     .arg(n)
                                                     .arg(total)
                                                     .arg(describe(after), describe(before))));
        }
    }

    // Four kinds of content: nothing at all, JSON cut off in the middle, bytes that are not text,
    // and valid JSON without the version field that the journal in the next test carries.
    void anUnreadableJournalStillLeadsToTheGeneralCleanup_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"version\":1,\"splitRoutes\":{\"networ");
        QTest::newRow("not JSON") << QByteArray::fromHex("00ff") + QByteArray(" garbage");
        QTest::newRow("older build") << QByteArray("{\"routes\":[\"0.0.0.0\"]}");
    }
    void anUnreadableJournalStillLeadsToTheGeneralCleanup() {
        QFETCH(QByteArray, bytes);
        WindowsWorld w;
        const Machine before = machine(w);
        // The adapter and its half-space route are named nowhere in the journal, so they can go
        // only through the cleanup that works without it. The snapshot above was taken before both
        // were added.
        const int stale = w.host.addStaleAdapter();
        w.host.addRoute(QStringLiteral("0.0.0.0/1"), WindowsVpnController::kTunGateway, stale);
        writeJournal(w, bytes);
        QCoro::waitFor(w.vpn().recoverLeftovers());
        QCOMPARE(describe(machine(w)), describe(before));
        QVERIFY(!QFile::exists(w.vpn().journalPath()));
        // The filter stops at the opening bracket, so the reason given inside may differ from row
        // to row.
        QVERIFY(!w.engineLog().filter(QStringLiteral("восстановление: журнал не читается (")).isEmpty());
    }

    // The journal is treated as a claim to be checked entry by entry. Entries that do not have the
    // engine's own form are logged and left alone, while a proper one beside them is still carried
    // out.
    void onlyWhatTheJournalNamesInOurShapesIsRemoved() {
        WindowsWorld w;
        // The user's own routes: a half-space route through another gateway, a host route.
        w.host.addRoute(QStringLiteral("0.0.0.0/1"), QStringLiteral("192.0.2.254"),
                        SimulatedWindowsHost::kPhysicalIndex);
        // This is the route that the script below would delete and that the malformed server entry
        // points at. If either were acted on, the comparison of the snapshots would show it.
        w.host.addRoute(QStringLiteral("10.1.2.3/32"), QStringLiteral("192.0.2.1"),
                        SimulatedWindowsHost::kPhysicalIndex);
        const Machine before = machine(w);
        // A journal naming foreign things: networks and a file that are not ours.
        QFile script(w.bypassFile(QStringLiteral("evil.txt")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("interface ipv4 delete route prefix=10.1.2.3/32 interface=12 store=active");
        // Closed before the recovery starts, so that the whole content is on disk if anything were
        // to run it.
        script.close();
        writeJournal(
            w, QJsonDocument(
                   QJsonObject{
                       {"version", 1},
                       {"serverRoute", QJsonObject{{"ip", "10.1.2.3 & calc"}, {"gateway", "192.0.2.1"}}},
                       {"splitRoutes",
                        QJsonObject{{"networks", QJsonArray{"0.0.0.0", "10.0.0.0"}}, {"ifIndex", 41}}},
                       {"bypassDelFile", script.fileName()},
                   })
                   .toJson());
        QCoro::waitFor(w.vpn().recoverLeftovers());
        QCOMPARE(describe(machine(w)), describe(before));
        const QStringList log = w.engineLog();
        QVERIFY(log.contains(
            QStringLiteral("восстановление: запись журнала не нашего вида, не трогаю: serverRoute")));
        QVERIFY(log.contains(QStringLiteral(
            "восстановление: запись журнала не нашего вида, не трогаю: splitRoutes 10.0.0.0")));
        QVERIFY(log.contains(QStringLiteral("восстановление: файл снятия bypass не наш, не запускаю: ") +
                             script.fileName()));
        QVERIFY(w.netCommands().filter(QStringLiteral("netsh -f")).isEmpty());
        // Our own half-space route was named, and its removal did not touch the user's.
        QVERIFY(w.netCommands().contains(QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0 172.19.0.1")));
    }

    void aConnectWaitsForTheRecovery_data() {
        QTest::addColumn<bool>("reuseIndexes");
        QTest::newRow("new index") << false;
        // The new adapter gets the index of the stale one the recovery removed.
        QTest::newRow("index reused") << true;
    }
    // The connect is started while the recovery is still under way and must hold back until it
    // ends. Otherwise the recovery could remove the routes and adapter of the new session, above
    // all when the new adapter has the old index.
    void aConnectWaitsForTheRecovery() {
        QFETCH(bool, reuseIndexes);
        WindowsWorld w;
        w.host.reuseIndexes = reuseIndexes;
        w.connect(1);
        const QList<int> left = w.host.tunnelAdapterIndexes();
        endClient(w);
        // At 20 ms for each answer the recovery is still busy when connect() is called on the next
        // lines.
        w.host.answerDelayMs = [] { return 20; };
        // Deliberately not awaited here. That it is ready after the connect shows that the connect
        // waited for it.
        auto recovering = w.vpn().recoverLeftovers();
        QCoro::waitFor(w.vpn().connect(1));
        QVERIFY(recovering.isReady());
        const QStringList log = w.engineLog();
        QVERIFY2(w.vpn().status() == VpnStatus::connected, qPrintable(log.join('\n')));
        // The log goes on from the run that was ended, which has its own MStart line. The last
        // occurrences belong to the new start, so these are compared.
        QVERIFY(log.lastIndexOf(QStringLiteral("восстановление: готово")) <
                log.lastIndexOf(QStringLiteral("MStart -> ok")));
        const QList<int> own = w.host.tunnelAdapterIndexes();
        QCOMPARE(own.size(), 1);
        // Confirms that the row tested what it is named for: the same index as the stale adapter
        // with reuse, a different one without.
        QCOMPARE(own == left, reuseIndexes);
        QVERIFY(w.host.trafficIntoTunnel());
        // The journal now names this run's routes.
        QVERIFY(QFile::exists(w.vpn().journalPath()));
        w.disconnect();
        // The journal goes once its routes have been undone, which may be after disconnect()
        // returns, hence the wait.
        QVERIFY(w.waitUntil([&] { return !QFile::exists(w.vpn().journalPath()); }));
    }

    // With no journal a start costs nothing: not even a query for adapters or routes is sent to
    // the host.
    void noJournalNoCommands() {
        WindowsWorld w;
        QCoro::waitFor(w.vpn().recoverLeftovers());
        QVERIFY(w.host.calls.isEmpty());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWindowsRecovery)
#include "test_windows_recovery.moc"
