// The simulated Windows host answers the engine's commands from its model.
#include "demo/simulated_windows_host.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace mirvalo;

namespace {

// Drives a simulated Windows machine through the command lines an engine would run and checks both
// the answers and the model behind them. Host joins the machine to a core state that the tests
// change by hand; run and ps send a command and wait for its result. Commands such as route, netsh
// and schtasks alter routes, adapters or tasks, and the tests then read these from the model or
// through a further command. No simulated machine is shared between tests.
const QString kDefaultRoutes = QStringLiteral(
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; Get-NetRoute -DestinationPrefix 0.0.0.0/0 -ErrorAction "
    "SilentlyContinue | Where-Object NextHop -ne '0.0.0.0' | Sort-Object RouteMetric | Select-Object -First "
    "5 "
    "ifIndex,NextHop,RouteMetric,InterfaceAlias | ConvertTo-Json -Compress");
// Prints the interface indexes on one line: nothing for no adapter, a bare number for one, and
// numbers parted by commas for two.
const QString kTunAdapters = QStringLiteral(
    "(Get-NetAdapter -ErrorAction SilentlyContinue | Where-Object Name -Like 'Mirvalo*').ifIndex -join ','");

struct Host {
    SimulatedWindowsHost host;
    McoreAdapterState core;

    Host() {
        // The callback copies core anew at each call, so a test only has to change a field for the
        // machine to see it. It captures this, so a Host must not be copied or moved.
        host.coreState = [this] { return std::optional<McoreAdapterState>(core); };
    }
    CommandResult run(const QString& program, const QStringList& args) {
        return QCoro::waitFor(host.run(program, args, {}));
    }
    CommandResult ps(const QString& command) {
        return run(QStringLiteral("powershell"),
                   {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), command});
    }
    // Raises the generation along with the flags, so that a second start does not leave the same
    // state as the first.
    void tunUp() {
        core.running = true;
        core.tunUp = true;
        core.tunName = QStringLiteral("Mirvalo");
        ++core.generation;
    }
    QList<int> tunIndexes() {
        QList<int> out;
        // Splitting an empty answer would otherwise give one empty string, which toInt turns into
        // 0, and a machine without tunnel adapters would seem to have one with index 0.
        for (const QString& s : ps(kTunAdapters).out.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            out << s.toInt();
        }
        return out;
    }
};

// A failed QVERIFY returns from this helper only, so the calling test goes on without the script.
// The file is flushed and closed when f goes out of scope, before the caller runs a command on it.
void writeScript(const QString& path, const QStringList& lines) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
}

} // namespace

class TestSimulatedHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultRoutesInPowerShellShapes() {
        Host h;
        const QJsonDocument one = QJsonDocument::fromJson(h.ps(kDefaultRoutes).out.toUtf8());
        QVERIFY(one.isObject()); // a single route prints as a bare object
        QCOMPARE(one.object().value(QStringLiteral("NextHop")).toString(),
                 SimulatedWindowsHost::kPhysicalGateway);
        QCOMPARE(one.object().value(QStringLiteral("ifIndex")).toInt(), SimulatedWindowsHost::kPhysicalIndex);

        // A default route through the tunnel's gateway left by a crashed run sorts first.
        const int stale = h.host.addStaleAdapter();
        h.host.addRoute(QStringLiteral("0.0.0.0/0"), QStringLiteral("172.19.0.1"), stale, 1);
        // ConvertTo-Json prints an array once there are two routes. On a bare object array() would
        // be empty, so the size check covers the shape as well as the count.
        const QJsonArray list = QJsonDocument::fromJson(h.ps(kDefaultRoutes).out.toUtf8()).array();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].toObject().value(QStringLiteral("NextHop")).toString(),
                 QStringLiteral("172.19.0.1"));
    }

    void coreAdapterComesAndGoesWithTheCore() {
        Host h;
        QCOMPARE(h.tunIndexes(), QList<int>());
        h.tunUp();
        const QList<int> up = h.tunIndexes();
        QCOMPARE(up.size(), 1);
        const QString idx = QString::number(up[0]);
        // netsh takes the interface index where a name is expected, hence "name=" followed by the
        // number.
        QCOMPARE(h.run(QStringLiteral("netsh"), {"interface", "ipv4", "set", "address", "name=" + idx,
                                                 "static", "172.19.0.1", "255.255.255.0"})
                     .exitCode,
                 0);
        QCOMPARE(h.host.adapter(up[0])->address, QStringLiteral("172.19.0.1"));
        QVERIFY(!h.host.trafficIntoTunnel());
        QCOMPARE(h.run(QStringLiteral("route"),
                       {"add", "0.0.0.0", "mask", "128.0.0.0", "172.19.0.1", "metric", "1", "if", idx})
                     .exitCode,
                 0);
        QCOMPARE(h.run(QStringLiteral("route"),
                       {"add", "128.0.0.0", "mask", "128.0.0.0", "172.19.0.1", "metric", "1", "if", idx})
                     .exitCode,
                 0);
        QVERIFY(h.host.trafficIntoTunnel());
        QCOMPARE(h.ps("(Get-NetAdapter -InterfaceIndex " + idx + " -ErrorAction SilentlyContinue).Name").out,
                 QStringLiteral("Mirvalo"));

        // The first number is the bytes received and comes back as ReceivedBytes.
        h.host.countTunnelTraffic(1000, 200);
        const QJsonObject stats =
            QJsonDocument::fromJson(
                h.ps("Get-NetAdapter -InterfaceIndex " + idx +
                     " -ErrorAction SilentlyContinue | Get-NetAdapterStatistics | Select-Object "
                     "ReceivedBytes,SentBytes | ConvertTo-Json -Compress")
                    .out.toUtf8())
                .object();
        QCOMPARE(stats.value(QStringLiteral("ReceivedBytes")).toInteger(), 1000);

        // Nothing deletes the adapter or its routes by command here. Clearing the flag is enough,
        // and the host follows at the next look.
        h.core.tunUp = false;
        QCOMPARE(h.tunIndexes(), QList<int>());
        QVERIFY(!h.host.hasRoute(QStringLiteral("0.0.0.0/1"))); // the routes went with the adapter
        QVERIFY(!h.host.trafficIntoTunnel());
    }

    void adapterFaults_data() {
        QTest::addColumn<bool>("never");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<int>("count");
        QTest::newRow("never appears") << true << false << 0;
        QTest::newRow("appears twice") << false << true << 2;
    }
    // The faults are set before the tunnel comes up, so they are in force when the adapters are
    // first listed. The core itself reports a normal start in both rows; only what Windows shows
    // differs.
    void adapterFaults() {
        QFETCH(bool, never);
        QFETCH(bool, twice);
        QFETCH(int, count);
        Host h;
        h.host.adapterNeverAppears = never;
        h.host.adapterAppearsTwice = twice;
        h.tunUp();
        QCOMPARE(h.tunIndexes().size(), count);
    }

    void staleAdaptersAndOrphanRoutesCanBeCleared() {
        Host h;
        const int stale = h.host.addStaleAdapter();
        h.host.addRoute(QStringLiteral("0.0.0.0/1"), QStringLiteral("172.19.0.1"), stale);
        // This route has the tunnel's gateway but sits on the physical interface, so removing the
        // stale adapter would not take it away. The command below therefore selects by NextHop,
        // which catches both routes, and ends by printing how many are left.
        h.host.addRoute(QStringLiteral("203.0.113.9/32"), QStringLiteral("172.19.0.1"),
                        SimulatedWindowsHost::kPhysicalIndex);
        const CommandResult orphans = h.ps(QStringLiteral(
            "Get-NetRoute -ErrorAction SilentlyContinue | Where-Object NextHop -eq '172.19.0.1' | "
            "Remove-NetRoute -Confirm:$false -ErrorAction SilentlyContinue; (Get-NetRoute "
            "-ErrorAction SilentlyContinue | Where-Object NextHop -eq '172.19.0.1').Count"));
        QCOMPARE(orphans.out, QStringLiteral("0"));
        QVERIFY(!h.host.hasRoute(QStringLiteral("203.0.113.9/32")));
        h.ps("Get-NetAdapter -InterfaceIndex " + QString::number(stale) +
             " -ErrorAction SilentlyContinue | Remove-NetAdapter -Confirm:$false -ErrorAction "
             "SilentlyContinue");
        QCOMPARE(h.tunIndexes(), QList<int>());
    }

    void scriptedFaultsAndMissingPrograms() {
        Host h;
        // The fault is matched by the start of the command line, answers with exit code 1 and the
        // given text, and is used up after one match. The same command then succeeds on its second
        // run.
        h.host.fail(QStringLiteral("route add 128.0.0.0"), 1, QStringLiteral("The route addition failed"), 1);
        const QStringList args{"add", "128.0.0.0", "mask", "128.0.0.0", "192.0.2.1", "metric", "1"};
        QCOMPARE(h.run(QStringLiteral("route"), args).exitCode, 1);
        // A command that fails must leave the route table as it was.
        QVERIFY(!h.host.hasRoute(QStringLiteral("128.0.0.0/1")));
        QCOMPARE(h.run(QStringLiteral("route"), args).exitCode, 0); // the fault answered once
        h.host.missingPrograms.insert(QStringLiteral("schtasks"));
        // A missing program shows as started being false, which is a different outcome from a
        // program that ran and returned an error code.
        QVERIFY(!h.run(QStringLiteral("schtasks"), {QStringLiteral("/Query")}).started);
        QCOMPARE(h.host.lines().first(),
                 QStringLiteral("route add 128.0.0.0 mask 128.0.0.0 192.0.2.1 metric 1"));
    }

    void bypassScriptsAddAndRemove() {
        Host h;
        QTemporaryDir dir;
        const QString add = dir.filePath(QStringLiteral("mirv_bypass_add.txt"));
        const QString del = dir.filePath(QStringLiteral("mirv_bypass_del.txt"));
        // With -f, netsh reads its commands from a file, one to a line and without the word netsh.
        // One run can so add or remove many prefixes.
        writeScript(add, {"interface ipv4 add route prefix=5.3.0.0/16 interface=12 nexthop=192.0.2.1 "
                          "metric=1 store=active",
                          "interface ipv4 add route prefix=203.0.113.7/32 interface=12 nexthop=192.0.2.1 "
                          "metric=1 store=active"});
        writeScript(del, {"interface ipv4 delete route prefix=5.3.0.0/16 interface=12 store=active",
                          "interface ipv4 delete route prefix=203.0.113.7/32 interface=12 store=active"});
        QCOMPARE(h.run(QStringLiteral("netsh"), {QStringLiteral("-f"), add}).exitCode, 0);
        QVERIFY(h.host.hasRoute(QStringLiteral("5.3.0.0/16")));
        QVERIFY(h.host.hasRoute(QStringLiteral("203.0.113.7/32")));
        QCOMPARE(h.run(QStringLiteral("netsh"), {QStringLiteral("-f"), del}).exitCode, 0);
        QVERIFY(!h.host.hasRoute(QStringLiteral("5.3.0.0/16")));
        // The name "none" was never written in the temporary directory, so this is the case of a
        // script file that does not exist.
        QCOMPARE(h.run(QStringLiteral("netsh"), {QStringLiteral("-f"), dir.filePath(QStringLiteral("none"))})
                     .exitCode,
                 1);
    }

    void ipv6Block() {
        Host h;
        // The two prefixes halve the IPv6 space: ::/1 holds the addresses whose first bit is 0 and
        // 8000::/1 those whose first bit is 1. The block counts only while both are present, so
        // deleting one below lifts it.
        for (const char* prefix : {"::/1", "8000::/1"}) {
            QCOMPARE(h.run(QStringLiteral("netsh"), {"interface", "ipv6", "add", "route", prefix,
                                                     "interface=1", "metric=1", "store=active"})
                         .exitCode,
                     0);
        }
        QVERIFY(h.host.ipv6Blocked());
        h.run(QStringLiteral("netsh"), {"interface", "ipv6", "delete", "route", "::/1", "interface=1"});
        QVERIFY(!h.host.ipv6Blocked());
    }

    // The machine file records them too, for exit probes served by another process.
    void visibleAddressesFollowTheRoutes() {
        Host h;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("windows-host.json"));
        QCOMPARE(h.host.keepStateIn(file), std::nullopt);
        QCOMPARE(SimulatedWindowsHost::visibleIn(file).has_value(), false); // nothing written yet
        // Compares what is read back from disk with the live model. It is also false when the file
        // gives no state, so a write that never happened fails the check.
        const auto fileAgrees = [&] {
            const std::optional<SimulatedWindowsHost::Visible> seen = SimulatedWindowsHost::visibleIn(file);
            return seen && seen->v4 == h.host.visibleV4() && seen->v6 == h.host.visibleV6();
        };
        QCOMPARE(h.host.visibleV4(), h.host.homeV4);
        QCOMPARE(h.host.visibleV6(), std::optional<QString>(h.host.homeV6));
        h.tunUp();
        // Listing the indexes also runs a command after the core came up, so the file has been
        // brought up to date before it is compared. value(0) yields 0 on an empty list, where
        // operator[] would assert.
        const QString idx = QString::number(h.tunIndexes().value(0));
        QVERIFY(fileAgrees());
        for (const char* half : {"0.0.0.0", "128.0.0.0"}) {
            h.run(QStringLiteral("route"),
                  {"add", half, "mask", "128.0.0.0", "172.19.0.1", "metric", "1", "if", idx});
        }
        QCOMPARE(h.host.visibleV4(), h.host.exitV4);
        QVERIFY(fileAgrees());
        for (const char* prefix : {"::/1", "8000::/1"}) {
            h.run(QStringLiteral("netsh"),
                  {"interface", "ipv6", "add", "route", prefix, "interface=1", "metric=1", "store=active"});
        }
        // IPv6 is blocked and not carried through the tunnel, so no address is visible at all,
        // unlike IPv4, which now shows the exit's.
        QCOMPARE(h.host.visibleV6(), std::nullopt);
        QVERIFY(fileAgrees());
        h.host.homeV6.clear();
        h.core.running = false; // the core stopped: traffic no longer enters the tunnel
        QCOMPARE(h.host.visibleV4(), h.host.homeV4);
        // The two changes above were made straight on the fields, not by a command. Running any
        // harmless one gives the host the occasion to write its new state to the file.
        h.run(QStringLiteral("whoami"), {});
        QVERIFY(fileAgrees());
    }

    void aRouteIsAddedOnce() {
        Host h;
        QTemporaryDir dir;
        const QString add = dir.filePath(QStringLiteral("add.txt"));
        writeScript(add, {"interface ipv4 add route prefix=5.3.0.0/16 interface=12 nexthop=192.0.2.1 "
                          "metric=1 store=active"});
        QCOMPARE(h.run(QStringLiteral("netsh"), {QStringLiteral("-f"), add}).exitCode, 0);
        // The same script fails as a whole the second time, because its only route exists already,
        // and the table does not gain a duplicate.
        QCOMPARE(h.run(QStringLiteral("netsh"), {QStringLiteral("-f"), add}).exitCode, 1);
        QCOMPARE(h.host.routes.size(), 2); // the default route and the one prefix
    }

    void answersCanWait() {
        int delays = 0;
        auto host = std::make_unique<SimulatedWindowsHost>();
        host->answerDelayMs = [&delays] {
            ++delays;
            return 20;
        };
        // The result is not awaited at once, so the test can see the command pending during its 20
        // ms delay. The delay callback is asked once for each command, which makes two calls by
        // the end.
        auto pending = host->run(QStringLiteral("whoami"), {}, {});
        QVERIFY(!pending.isReady());
        QCOMPARE(QCoro::waitFor(pending).out.trimmed(), QStringLiteral("DEMO-PC\\demo"));
        auto orphan = host->run(QStringLiteral("whoami"), {}, {});
        host.reset(); // the machine goes while an answer waits
        // The waiting command must still finish after its host is destroyed, and report that it
        // did not start. The limit of one second turns a command that never ends into a failed
        // check, where waitFor alone would hang.
        QVERIFY(QTest::qWaitFor([&] { return orphan.isReady(); }, 1000));
        QVERIFY(!QCoro::waitFor(orphan).started);
        QCOMPARE(delays, 2);
    }

    void scheduledTaskAndAccount() {
        Host h;
        QTemporaryDir dir;
        const QString xml = dir.filePath(QStringLiteral("task.xml"));
        QFile f(xml);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QString text = QStringLiteral("<Task><Actions><Exec><Command>\"C:\\m.exe\"</Command>"
                                            "</Exec></Actions></Task>");
        // The task file is UTF-16 with a byte order mark: FF FE announces little-endian, and each
        // QChar then takes two bytes, hence size() * 2. It is closed before schtasks reads it, so
        // that nothing is left in the buffer.
        f.write("\xFF\xFE");
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        f.close();
        const QString name = QStringLiteral("MirvaloAutostart");
        QCOMPARE(h.run(QStringLiteral("schtasks"), {"/Query", "/TN", name}).exitCode, 1);
        QCOMPARE(h.run(QStringLiteral("schtasks"), {"/Create", "/F", "/TN", name, "/XML", xml}).exitCode, 0);
        QCOMPARE(h.run(QStringLiteral("schtasks"), {"/Query", "/TN", name}).exitCode, 0);
        // The quotes around the path belong to the command and must survive the reading of the
        // XML.
        QCOMPARE(h.host.scheduler.tasks.value(name).command, QStringLiteral("\"C:\\m.exe\""));
        QCOMPARE(h.run(QStringLiteral("schtasks"), {"/Run", "/TN", name}).exitCode, 0);
        QCOMPARE(h.host.scheduler.tasks.value(name).runs, 1);
        QCOMPARE(h.run(QStringLiteral("schtasks"), {"/Delete", "/F", "/TN", name}).exitCode, 0);
        // Deleting a task that is already gone is an error, just as querying it before its
        // creation was.
        QCOMPARE(h.run(QStringLiteral("schtasks"), {"/Delete", "/F", "/TN", name}).exitCode, 1);
        QCOMPARE(h.run(QStringLiteral("whoami"), {}).out.trimmed(), QStringLiteral("DEMO-PC\\demo"));
    }

    // whoami writes the OEM code page: a Cyrillic account survives only when read as such.
    void cyrillicAccountNeedsTheOemPage() {
        Host h;
        h.host.account = QStringLiteral("ПК-ДОМА\\Иван Ёлкин");
        CommandOptions oem;
        oem.encoding = CommandOptions::Encoding::Oem;
        QCOMPARE(QCoro::waitFor(h.host.run(QStringLiteral("whoami"), {}, oem)).out.trimmed(), h.host.account);
        // Host::run passes default options, so the same output is decoded with another encoding
        // here. Only the difference is checked, not what the garbled name looks like.
        QVERIFY(h.run(QStringLiteral("whoami"), {}).out.trimmed() != h.host.account);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestSimulatedHost)
#include "test_simulated_host.moc"
