// The self-test: the exit addresses against those before the tunnel by the watchdog's rules, the DNS
// servers of the tunnel's adapter, the engine's routes as `route print` lists them; and that it never
// disturbs the session.
#include "support/test_main.h"
#include "test_windows_world.h"

#include <QtTest>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

using Verdict = SelfTestLine::Verdict;
using Outcome = SelfTestReport::Outcome;

// What a row changes in the world: before the connect, or once the session is verified.
enum class Setup {
    none,
    // Set before the connect: the line has no IPv6 address to compare with later.
    noHomeV6,
    homeExit,
    // Every IPv6 route is deleted once the session is verified, those that block IPv6 beside the
    // tunnel included.
    v6BlockGone,
    halfSpaceGone,
    tunnelDnsGone,
    notConnected,
    // The check is asked for while the first verification is still trying.
    verifying
};

// Turns a report into one string such as "exitV4=ok exitV6=leak", in the order of its lines, so a
// single comparison covers kinds, verdicts and order. A report without lines gives an empty
// string, which the busy and not-connected rows expect.
QString verdictsOf(const SelfTestReport& report) {
    QStringList out;
    for (const SelfTestLine& line : report.lines)
        out << QString::fromLatin1(QMetaEnum::fromType<SelfTestLine::Kind>().valueToKey(int(line.kind))) +
                   QLatin1Char('=') +
                   QString::fromLatin1(QMetaEnum::fromType<Verdict>().valueToKey(int(line.verdict)));
    return out.join(QLatin1Char(' '));
}

// waitFor() runs an event loop until the coroutine finishes, so the simulated host and the local
// servers can go on answering meanwhile.
SelfTestReport check(WindowsWorld& w) {
    return QCoro::waitFor(w.vpn().checkConnection());
}

} // namespace

// QFETCH and addColumn carry Setup inside a QVariant, which needs a metatype. The macro has to
// stand at global scope, hence its place after the anonymous namespace.
Q_DECLARE_METATYPE(Setup)

class TestWindowsSelfTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdicts_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("verdicts");
        QTest::addColumn<Verdict>("overall");
        QTest::newRow("tunnel ok") << Setup::none << Outcome::done << "exitV4=ok exitV6=ok dns=ok routes=ok"
                                   << Verdict::ok;
        QTest::newRow("no IPv6 on the line")
            << Setup::noHomeV6 << Outcome::done << "exitV4=ok exitV6=ok dns=ok routes=ok" << Verdict::ok;
        QTest::newRow("IPv4 unchanged") << Setup::homeExit << Outcome::done
                                        << "exitV4=noTunnel exitV6=ok dns=ok routes=ok" << Verdict::noTunnel;
        // One change shows on two lines: the home IPv6 address is seen again, and the routes that
        // blocked it are missing. Both count as a leak, while IPv4 stays ok.
        QTest::newRow("IPv6 leak") << Setup::v6BlockGone << Outcome::done
                                   << "exitV4=ok exitV6=leak dns=ok routes=leak" << Verdict::leak;
        // With half of IPv4 outside the tunnel the home address is seen, so the exit and the
        // routes both say noTunnel. IPv6 is still blocked and stays ok.
        QTest::newRow("routes gone") << Setup::halfSpaceGone << Outcome::done
                                     << "exitV4=noTunnel exitV6=ok dns=ok routes=noTunnel"
                                     << Verdict::noTunnel;
        QTest::newRow("DNS gone from the tunnel")
            << Setup::tunnelDnsGone << Outcome::done << "exitV4=ok exitV6=ok dns=leak routes=ok"
            << Verdict::leak;
        QTest::newRow("not connected")
            << Setup::notConnected << Outcome::notConnected << "" << Verdict::unknown;
        QTest::newRow("busy while verifying") << Setup::verifying << Outcome::busy << "" << Verdict::unknown;
    }
    void verdicts() {
        QFETCH(Setup, setup);
        QFETCH(Outcome, outcome);
        QFETCH(QString, verdicts);
        QFETCH(Verdict, overall);
        WindowsWorld w;
        // The home addresses are looked up before the tunnel and the first verification follows
        // the connect, so these settings would come too late after it.
        if (setup == Setup::noHomeV6)
            w.host.homeV6.clear();
        if (setup == Setup::verifying)
            w.tp.endpoints.tcpProbeTlsPort = w.deadPort; // the first phase keeps trying for a while
        w.host.tunnelDnsLeaks = setup == Setup::tunnelDnsGone;
        if (setup != Setup::notConnected) {
            w.connect(1);
            QCOMPARE(w.vpn().status(), VpnStatus::connected);
        }
        // The verifying row skips this wait on purpose, to find the verification still running.
        // Without a connect there is nothing to wait for.
        if (setup != Setup::verifying && setup != Setup::notConnected)
            QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        // These changes wait until the session is verified. Made earlier, a home exit or an IPv6
        // leak would fail the verification itself and end the session before the check.
        switch (setup) {
        case Setup::homeExit:
            w.exit = WindowsWorld::Exit::home;
            break;
        case Setup::v6BlockGone:
            w.host.routes.removeIf([](const SimulatedWindowsHost::Route& r) { return r.v6; });
            break;
        case Setup::halfSpaceGone:
            w.host.routes.removeIf([](const SimulatedWindowsHost::Route& r) {
                return r.prefix == QLatin1String("128.0.0.0/1");
            });
            break;
        default:
            break;
        }
        const QList<VpnStatus> statusesBefore = w.statuses;
        const QStringList commandsBefore = w.netCommands();
        const SelfTestReport report = check(w);
        QCOMPARE(report.outcome, outcome);
        QCOMPARE(verdictsOf(report), verdicts);
        QCOMPARE(report.verdict(), overall);
        // Nothing changes: no status, no route or netsh command beyond reading the table.
        QCOMPARE(w.statuses, statusesBefore);
        // Keeps just the commands issued since the snapshot. If 12 were recorded before and the
        // check adds one "route print", mid(12) holds that one, and removing it leaves the empty
        // list expected here.
        QStringList changes = w.netCommands().mid(commandsBefore.size());
        changes.removeAll(QStringLiteral("route print"));
        QCOMPARE(changes, QStringList());
        if (setup == Setup::verifying) {
            // The verification it stood aside for still ends well.
            QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }, 20000));
            QCOMPARE(w.vpn().status(), VpnStatus::connected);
        }
    }

    // What the lines carry besides their verdicts.
    void theLinesNameWhatWasSeenAndBefore() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        const SelfTestReport report = check(w);
        QCOMPARE(report.outcome, Outcome::done);
        // The value is the exit seen through the tunnel, and "before" is the home address noted
        // ahead of the connect. The line is ok because the two differ.
        QCOMPARE(report.line(SelfTestLine::Kind::exitV4)->value, QStringLiteral("203.0.113.99"));
        QCOMPARE(report.line(SelfTestLine::Kind::exitV4)->before, QStringLiteral("198.51.100.7"));
        QCOMPARE(report.line(SelfTestLine::Kind::exitV6)->value, QString()); // blocked beside the tunnel
        QCOMPARE(report.line(SelfTestLine::Kind::exitV6)->before, QStringLiteral("2001:db8::7"));
        QCOMPARE(report.dnsServers, QStringList{QStringLiteral("1.1.1.1")});
        // For DNS, "before" is the physical adapter's resolver, here its gateway, while dnsServers
        // lists what the tunnel's adapter uses.
        QCOMPARE(report.line(SelfTestLine::Kind::dns)->before, SimulatedWindowsHost::kPhysicalGateway);
        QVERIFY(report.routesIntact);
        QCOMPARE(report.line(SelfTestLine::Kind::routes)->before,
                 QStringLiteral("0.0.0.0/1, 128.0.0.0/1, 127.0.0.1/32, ::/1, 8000::/1"));
        QCOMPARE(report.line(SelfTestLine::Kind::routes)->value, QString());
        QVERIFY(w.engineLog().contains(QStringLiteral(
            "самопроверка: v4=203.0.113.99 v6=null (было v4=198.51.100.7 v6=2001:db8::7), dns=1.1.1.1, "
            "маршруты на месте")));
    }

    // Two checks at once: the second stands aside.
    void aSecondCheckWhileOneRunsIsBusy() {
        WindowsWorld w;
        w.connect(1);
        QVERIFY(w.waitUntil([&] { return w.vpn().verified(); }));
        // A QCoro task starts running when it is called, so this check is already under way when
        // the second one is asked for. Keeping the task lets the last line prove that the refusal
        // did not disturb it.
        auto first = w.vpn().checkConnection();
        const SelfTestReport second = check(w);
        QCOMPARE(second.outcome, Outcome::busy);
        QCOMPARE(QCoro::waitFor(first).outcome, Outcome::done);
    }
};

MIRVALO_TEST_MAIN(TestWindowsSelfTest)
#include "test_windows_selftest.moc"
