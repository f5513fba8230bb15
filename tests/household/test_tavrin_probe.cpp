// TavrinProbe on a household network on loopback: reading one device through every fault,
// discovery order and de-duplication, the sweep (fractions, host order, cancel), mDNS look-ups
// against a responder, and where every household address of the tests and the demo points.
#include "demo/demo_world.h"
#include "household/mdns_lookup.h"
#include "household/tavrin_probe_rules.h"
#include "household_network.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

using namespace mirvalo;
using mirvalo::test::HouseholdNetwork;

namespace {

// The probe asks this path first. The older path is tried by the full fetch and by discovery but
// not by the sweep, and the state path is asked when a device declines its status.
const QString kInfo = QStringLiteral("/cgi-bin/info.sh");
const QString kOldInfo = QStringLiteral("/info.sh");
const QString kState = QStringLiteral("/cgi-bin/state.sh");

// The quick look at one address is the sweep's: the only device of the swept network is there.
std::optional<TavrinInfo> quickFetch(const HouseholdNetwork& net) {
    // waitFor runs an event loop until the task ends, so the servers of the network can answer
    // from this same thread. The temporary probe lives until the end of the full expression, that
    // is, through the whole wait.
    return QCoro::waitFor(net.probe().scanSubnet([](double) {}));
}

// Goes through the typed-address path, which waits longer than the sweep and also tries the older
// path.
std::optional<TavrinInfo> fullFetch(const HouseholdNetwork& net, const QString& host) {
    return QCoro::waitFor(net.probe().at(host));
}

// What the probe's mDNS look-up finds: its service, target and cut-off.
std::optional<QString> mdnsHost(const HouseholdNetwork& net,
                                std::shared_ptr<CancelToken> cancel = CancelToken::make()) {
    // Target and cut-off are read from the probe's own config, so the look-up is tested with the
    // values the probe would use and follows changes a test made to `net.timing`.
    const TavrinProbe::Config config = net.probe().config();
    return QCoro::waitFor(mdnsLookup(TavrinProbe::kService, MdnsTarget{config.mdnsHost, config.mdnsPort},
                                     config.mdnsCutoff, std::move(cancel)));
}

bool inLoopback(const QString& address) {
    QHostAddress ip;
    return ip.setAddress(address) && ip.protocol() == QAbstractSocket::IPv4Protocol && ip.isLoopback();
}

} // namespace

// Every test builds its own HouseholdNetwork, so servers, timings and the log of requests do not
// carry over from one test or row to the next.
class TestTavrinProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One device, every way it can answer. Columns: what "/cgi-bin/info.sh" does, what the quick
    // fetch and the full one give.
    void fetchOne_data() {
        // The text picks a branch in fetchOne. A new row needs a branch there, or it behaves like
        // `answers`.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("quickFinds");
        QTest::addColumn<bool>("fullFinds");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("activated");

        QTest::newRow("answers") << "answers" << true << true << false << true;
        // The device replies `{"ok":false}`, which still proves that it is there. It is reported
        // as limited, with the activation taken from the state path.
        QTest::newRow("declines, activation from state") << "declines" << true << true << true << false;
        // The state must be a real bool: the text `no` is ignored here, although the status reader
        // would take it as false, and the default of activated stays.
        QTest::newRow("declines, state not a bool") << "declinesStateText" << true << true << true << true;
        // The device was already recognised, so losing the second request costs the activation but
        // not the find.
        QTest::newRow("declines, then vanishes") << "declinesVanishes" << true << true << true << true;
        // The status path gives 404, and only the full fetch goes on to the older one.
        QTest::newRow("older firmware") << "old" << false << true << false << true;
        // The answer comes after 400 + 300 = 700 ms: too late for the quick time-out of 400 ms,
        // within the full one of 1000 ms.
        QTest::newRow("answers after the quick time-out") << "late" << false << true << false << true;
        // Valid JSON, but not an object.
        QTest::newRow("a list") << "list" << false << false << false << false;
        QTest::newRow("empty body") << "empty" << false << false << false << false;
        QTest::newRow("garbage") << "garbage" << false << false << false << false;
        // The body would do for a device; the status code alone rules it out.
        QTest::newRow("error status with JSON") << "error" << false << false << false << false;
        QTest::newRow("redirect elsewhere") << "redirect" << false << false << false << false;
        QTest::newRow("body over 64 KiB") << "huge" << false << false << false << false;
        // Together with the row above this pins the limit: kMaxBody bytes pass, one more does not.
        QTest::newRow("body of exactly 64 KiB") << "atLimit" << true << true << false << true;
        QTest::newRow("never answers") << "hang" << false << false << false << false;
        // A byte arrives every 20 ms, so a time-out that restarted with each byte would not fire
        // for the 80 seconds that 4000 bytes take. The limit has to cover the whole request.
        QTest::newRow("bytes trickle") << "trickle" << false << false << false << false;
        QTest::newRow("nobody there") << "nobody" << false << false << false << false;
    }
    void fetchOne() {
        QFETCH(QString, setup);
        QFETCH(bool, quickFinds);
        QFETCH(bool, fullFinds);
        HouseholdNetwork net;
        const QString address = QStringLiteral("127.0.9.7");
        test::TrickleServer trickle;
        // The redirect's target, which must never be asked (outside the swept network).
        LocalHttpServer& elsewhere = net.device(QStringLiteral("127.0.10.8"));
        // The good answer, used as it is or as the base of the faults below.
        const QByteArray ok = R"({"vpn":true,"activated":true,"version":"2.4"})";
        if (setup == QLatin1String("trickle")) {
            // The trickling server takes the address and port itself, so no LocalHttpServer may be
            // made for that address in this row.
            QVERIFY(trickle.listen(address, net.endpoints.householdPort));
        } else if (setup != QLatin1String("nobody")) {
            LocalHttpServer& d = net.host(address);
            // Starts as the good answer; a branch below replaces it or changes it, and it is put
            // on the status path after all of them.
            LocalReply reply = LocalReply::text(ok);
            if (setup == QLatin1String("declines")) {
                reply = LocalReply::text(R"({"ok":false})");
                d.route("GET", kState, LocalReply::text(R"({"activated":false})"));
            } else if (setup == QLatin1String("declinesStateText")) {
                reply = LocalReply::text(R"({"ok":false})");
                d.route("GET", kState, LocalReply::text(R"({"activated":"no"})"));
            } else if (setup == QLatin1String("declinesVanishes")) {
                reply = LocalReply::text(R"({"ok":false})");
                d.route("GET", kState, LocalReply::faulty(LocalReply::Fault::Drop));
            } else if (setup == QLatin1String("old")) {
                // The good answer goes to the older path before `reply` is overwritten with the
                // 404; the other way round both paths would refuse.
                d.route("GET", kOldInfo, reply);
                reply = LocalReply::text("", 404);
            } else if (setup == QLatin1String("late")) {
                reply.delayMs = int(net.timing.householdQuickTimeout.count()) + 300;
            } else if (setup == QLatin1String("list")) {
                reply = LocalReply::text("[1,2]");
            } else if (setup == QLatin1String("empty")) {
                reply = LocalReply::text(" ");
            } else if (setup == QLatin1String("garbage")) {
                reply = LocalReply::text("\x01\x02{not json");
            } else if (setup == QLatin1String("error")) {
                reply = LocalReply::text(ok, 500);
            } else if (setup == QLatin1String("redirect")) {
                reply = LocalReply::text("", 302);
                // The target is a working device on the same port at another address, so following
                // the redirect would wrongly find it and leave a request in its log.
                reply.headers.append({"Location", elsewhere.origin().toUtf8() + "/cgi-bin/info.sh"});
            } else if (setup == QLatin1String("huge") || setup == QLatin1String("atLimit")) {
                // The body is padded to this exact size, one byte over the limit for `huge`.
                const qsizetype size = TavrinProbe::kMaxBody + (setup == QLatin1String("huge") ? 1 : 0);
                QByteArray body = "{\"vpn\":true,\"activated\":true,\"pad\":\"";
                // The 2 leaves room for the closing quote and brace. The check below guards this
                // sum, since a body one byte off would test the wrong side of the limit.
                body += QByteArray(size - body.size() - 2, 'x') + "\"}";
                QCOMPARE(body.size(), size);
                reply = LocalReply::text(body);
            } else if (setup == QLatin1String("hang")) {
                reply = LocalReply::faulty(LocalReply::Fault::Hang);
            }
            d.route("GET", kInfo, reply);
        }
        // Both fetches ask the same server one after the other, so the setup has to answer the
        // same way twice.
        const std::optional<TavrinInfo> quick = quickFetch(net);
        QCOMPARE(quick.has_value(), quickFinds);
        const std::optional<TavrinInfo> full = fullFetch(net, address);
        QCOMPARE(full.has_value(), fullFinds);
        // In rows where the full fetch finds nothing, the limited and activated columns are not
        // looked at.
        if (full) {
            QCOMPARE(full->host, address);
            QTEST(full->limited, "limited");
            QTEST(full->activated, "activated");
        }
        // Checked in every row, not just for the redirect: no setup may lead the probe to the
        // other device.
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // The typed address: cleaned, asked with both paths; no request for one that is not a host.
    void at() {
        HouseholdNetwork net;
        net.device(QStringLiteral("127.0.9.9"));
        const std::optional<TavrinInfo> found = QCoro::waitFor(net.probe().at(QStringLiteral(" 127.0.9.9 ")));
        QVERIFY(found);
        QCOMPARE(found->host, QStringLiteral("127.0.9.9"));
        // Empties the log of the successful request, so that the check below speaks for the
        // refused addresses alone.
        net.asked.clear();
        QVERIFY(!QCoro::waitFor(net.probe().at(QStringLiteral("127.0.9.9/cgi-bin/info.sh"))));
        QVERIFY(!QCoro::waitFor(net.probe().at(QStringLiteral("127.0.9.9?x"))));
        QVERIFY(net.asked.isEmpty());
        // A port of its own replaces the network's.
        const quint16 port = net.endpoints.householdPort;
        // This is the port that would be used anyway, so the device is still reached; what differs
        // is the reported host, which keeps the port as typed.
        const std::optional<TavrinInfo> withPort =
            QCoro::waitFor(net.probe().at(QStringLiteral("127.0.9.9:%1").arg(port)));
        QVERIFY(withPort);
        QCOMPARE(withPort->host, QStringLiteral("127.0.9.9:%1").arg(port));
    }

    void gatewayGuesses() {
        HouseholdNetwork net;
        // The first and third address share a /24, which must be named once, and the text that is
        // no address is skipped without stopping the rest.
        net.interfaces.addresses = {QStringLiteral("127.0.9.23"), QStringLiteral("127.0.10.5"),
                                    QStringLiteral("127.0.9.40"), QStringLiteral("not an address"),
                                    QStringLiteral("127.0.11.9")};
        const QStringList expected{QStringLiteral("127.0.9.1"), QStringLiteral("127.0.10.1"),
                                   QStringLiteral("127.0.11.1")};
        const QString fallback = net.probe().config().fallbackPrefix;
        // Qualified because this slot has the same name and would hide the free function.
        QCOMPARE(mirvalo::gatewayGuesses(net.interfaces.ipv4()), expected);
        QCOMPARE(
            mirvalo::sweepPrefixes(net.interfaces.ipv4(), fallback),
            QStringList({QStringLiteral("127.0.9"), QStringLiteral("127.0.10"), QStringLiteral("127.0.11")}));
        net.interfaces.addresses.clear();
        // With no addresses the two differ: no gateway is guessed, while the sweep falls back to
        // the configured network.
        QVERIFY(mirvalo::gatewayGuesses(net.interfaces.ipv4()).isEmpty());
        QCOMPARE(mirvalo::sweepPrefixes(net.interfaces.ipv4(), fallback),
                 QStringList{QStringLiteral("127.0.9")});
    }

    // Which hosts discovery asks, in which order, and what it finds.
    void discovery_data() {
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<QString>("announced"); // over mDNS; empty: nothing
        QTest::addColumn<QStringList>("devices");
        // The full list is compared, so an extra, missing or repeated request fails the row even
        // when the right device is found.
        QTest::addColumn<QStringList>("asked"); // for /cgi-bin/info.sh, in order
        QTest::addColumn<QString>("found");

        const QStringList own{QStringLiteral("127.0.9.23")};
        QTest::newRow("default address, which is also the gateway, once")
            << own << QString() << QStringList{"127.0.9.1"} << QStringList{"127.0.9.1"} << "127.0.9.1";
        QTest::newRow("gateways after the default address, in order")
            << QStringList{"127.0.10.5", "127.0.9.23", "127.0.11.7"} << QString() << QStringList{"127.0.11.1"}
            << QStringList{"127.0.9.1", "127.0.10.1", "127.0.11.1"} << "127.0.11.1";
        // The default address would answer too, but it is never asked once the announced one has.
        QTest::newRow("an announced address goes first")
            << own << "127.0.9.77" << QStringList{"127.0.9.77", "127.0.9.1"} << QStringList{"127.0.9.77"}
            << "127.0.9.77";
        // There is no device anywhere, so the whole list is walked: the announced address moves
        // from its later place to the front and does not come up again as a gateway.
        QTest::newRow("an announced gateway moves to the front, asked once")
            << QStringList{"127.0.9.23", "127.0.10.5"} << "127.0.10.1" << QStringList{}
            << QStringList{"127.0.10.1", "127.0.9.1"} << "";
        QTest::newRow("nothing anywhere")
            << own << QString() << QStringList{} << QStringList{"127.0.9.1"} << "";
    }
    void discovery() {
        QFETCH(QStringList, interfaces);
        QFETCH(QString, announced);
        QFETCH(QStringList, devices);
        QFETCH(QStringList, asked);
        QFETCH(QString, found);
        HouseholdNetwork net;
        // Rows without an announcement wait for the look-up to run out, so a short cut-off keeps
        // them quick.
        net.timing.householdMdnsCutoff = 300ms;
        net.interfaces.addresses = interfaces;
        // Every candidate has a host that at least refuses with 404, so that each ask is seen.
        for (const QString& address : {QStringLiteral("127.0.9.1"), QStringLiteral("127.0.10.1"),
                                       QStringLiteral("127.0.11.1"), QStringLiteral("127.0.9.77")}) {
            net.host(address);
        }
        for (const QString& address : devices) {
            // The host may exist already; device() then adds its route to that same server instead
            // of listening a second time.
            net.device(address);
        }
        if (!announced.isEmpty()) {
            // The announced port is 80, but the hosts listen on the network's port. That they are
            // reached shows that discovery takes the address from the announcement and not the
            // port.
            net.announce({{QStringLiteral("Tavrin"), QStringLiteral("tavrin.local"), announced, 80}});
        }
        const std::optional<TavrinInfo> info = QCoro::waitFor(net.probe().discover());
        QCOMPARE(info ? info->host : QString(), found);
        QCOMPARE(net.askedFor(kInfo), asked);
        // Not found: the older path was asked at each candidate too, right after the first.
        if (found.isEmpty()) {
            QCOMPARE(net.askedFor(kOldInfo), asked);
        }
    }

    // Fractions after every batch; the first device in host order, not the first to answer.
    void sweepHostOrder() {
        // Hosts 35 and 40 both fall in the second batch of 32, which covers 33 to 64, so they are
        // asked side by side and the faster one answers first.
        HouseholdNetwork net;
        LocalHttpServer& slow = net.host(QStringLiteral("127.0.9.35"));
        LocalReply late = LocalReply::text(R"({"vpn":true,"server":"slow"})");
        // Long enough to lose the race against host 40, short enough for the quick time-out of 400
        // ms.
        late.delayMs = 150;
        slow.route("GET", kInfo, late);
        net.device(QStringLiteral("127.0.9.40"), R"({"vpn":true,"server":"fast"})");
        QList<double> fractions;
        const std::optional<TavrinInfo> info =
            QCoro::waitFor(net.probe().scanSubnet([&fractions](double f) { fractions << f; }));
        QVERIFY(info);
        QCOMPARE(info->host, QStringLiteral("127.0.9.35"));
        QCOMPARE(info->server, QStringLiteral("slow"));
        // Two batches of 32 out of 254 hosts. The batch that finds the device still reports its
        // fraction, and no third one follows.
        QCOMPARE(fractions, QList<double>({32 / 254.0, 64 / 254.0}));
        // Only the status path, and nothing beyond the batch that found it.
        QVERIFY(net.askedFor(kOldInfo).isEmpty());
        QVERIFY(net.askedFor(kState).isEmpty());
    }

    // Three addresses in two networks: the first and last share 127.0.9, so 2 x 254 = 508 hosts
    // are swept and not 762.
    void sweepEveryPrefix() {
        HouseholdNetwork net;
        net.interfaces.addresses = {QStringLiteral("127.0.9.23"), QStringLiteral("127.0.10.23"),
                                    QStringLiteral("127.0.9.99")};
        // Older firmware is not found by the sweep, which asks only the status path.
        net.host(QStringLiteral("127.0.10.150")).route("GET", kOldInfo, LocalReply::text(R"({"vpn":true})"));
        // Has no routes and refuses, but its log shows that the sweep reached the last host of the
        // first network.
        net.host(QStringLiteral("127.0.9.254"));
        QList<double> fractions;
        QVERIFY(!QCoro::waitFor(net.probe().scanSubnet([&fractions](double f) { fractions << f; })));
        QList<double> expected;
        // Seven batches of 32 make 224; the eighth holds the remaining 30, hosts 225 to 254.
        for (int done : {32, 64, 96, 128, 160, 192, 224, 254}) {
            expected << done / 508.0;
        }
        // The second network goes on where the first stopped, so the fraction never falls back and
        // ends at 508/508 = 1.
        for (int done : {32, 64, 96, 128, 160, 192, 224, 254}) {
            expected << (254 + done) / 508.0;
        }
        QCOMPARE(fractions, expected);
        // The networks are swept in the order of the interfaces, one after the other.
        QCOMPARE(net.askedFor(kInfo),
                 QStringList({QStringLiteral("127.0.9.254"), QStringLiteral("127.0.10.150")}));
        QVERIFY(net.askedFor(kOldInfo).isEmpty());
    }

    // With no address of its own the machine sweeps the fallback network, to its last host.
    void sweepWithoutInterfaces() {
        HouseholdNetwork net;
        net.interfaces.addresses.clear();
        // Host 254 is in the last batch, so an upper bound that is one too low would miss it.
        net.device(QStringLiteral("127.0.9.254"));
        double last = 0;
        const std::optional<TavrinInfo> info =
            QCoro::waitFor(net.probe().scanSubnet([&last](double f) { last = f; }));
        QVERIFY(info);
        QCOMPARE(info->host, QStringLiteral("127.0.9.254"));
        // The device is in the last batch, so the sweep reports 254/254 before it returns.
        QCOMPARE(last, 1.0);
    }

    // An answer after the quick time-out: the sweep misses it, the typed address finds it.
    void lateAnswerMissedBySweep() {
        HouseholdNetwork net;
        LocalReply late = LocalReply::text(R"({"vpn":true})");
        // 700 ms, between the quick time-out of 400 ms and the full one of 1000 ms. If those two
        // move closer than 300 ms, the second check fails.
        late.delayMs = int(net.timing.householdQuickTimeout.count()) + 300;
        net.host(QStringLiteral("127.0.9.60")).route("GET", kInfo, late);
        // Passes `{}` for the progress callback: a sweep can run without one.
        QVERIFY(!QCoro::waitFor(net.probe().scanSubnet({})));
        QVERIFY(QCoro::waitFor(net.probe().at(QStringLiteral("127.0.9.60"))));
    }

    // Cancelling aborts the requests in flight: the sweep ends at once with none and asks no more.
    void sweepCancelled() {
        HouseholdNetwork net;
        // Far beyond the 10-second waits below, so a sweep that ends in time was ended by the
        // cancel and not by its time-out.
        net.timing.householdQuickTimeout = 60s;
        net.host(QStringLiteral("127.0.9.10"))
            .route("GET", kInfo, LocalReply::faulty(LocalReply::Fault::Hang));
        // In the second batch, so it must not be asked: the first batch hangs on host 10 until the
        // cancel.
        net.host(QStringLiteral("127.0.9.40"));
        const auto cancel = CancelToken::make();
        bool ended = false;
        // Starts with a value, so finding it empty later proves that the sweep returned none.
        std::optional<TavrinInfo> result = TavrinInfo{};
        QList<double> fractions;
        // Kept in a variable because the coroutine uses it across several waits; a temporary would
        // be gone after the call.
        TavrinProbe probe = net.probe();
        // The token and pointers are parameters, so the coroutine keeps its own copies of them in
        // its frame and does not depend on lambda captures.
        auto sweep = [](TavrinProbe* p, std::shared_ptr<CancelToken> token, bool* done,
                        std::optional<TavrinInfo>* out, QList<double>* seen) -> QCoro::Task<void> {
            *out = co_await p->scanSubnet([seen](double f) { *seen << f; }, token);
            *done = true;
        };
        auto task = sweep(&probe, cancel, &ended, &result, &fractions);
        // The cancel has to hit a request in flight, so the test first waits until host 10 has
        // logged one.
        QTRY_VERIFY_WITH_TIMEOUT(!net.askedFor(kInfo).isEmpty(), 10000);
        QVERIFY(!ended);
        cancel->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
        QVERIFY(!result);
        // Fractions follow finished batches, and the first one never finished.
        QVERIFY(fractions.isEmpty());
        // Gives a wrongly started next batch time to reach host 40 before the log is compared.
        QTest::qWait(50);
        QCOMPARE(net.askedFor(kInfo), QStringList{QStringLiteral("127.0.9.10")});
    }

    // mDNS: what is asked and what is found.
    void mdnsAnswers_data() {
        // `additional` decides whether the responder sends the service and address along with the
        // pointer.
        QTest::addColumn<bool>("additional");
        QTest::addColumn<QStringList>("asked");
        // The number is the record type: 12 for a pointer, 33 for a service, 1 for an address.
        QTest::newRow("everything in one answer: nothing asked again")
            << true << QStringList{"_mirvalo._tcp.local/12"};
        // Each answer supplies the name for the next question, and only the first announced device
        // is followed up.
        QTest::newRow("pointer, service, address in turn")
            << false
            << QStringList{"_mirvalo._tcp.local/12", "Tavrin 77._mirvalo._tcp.local/33", "tavrin-77.local/1"};
    }
    void mdnsAnswers() {
        QFETCH(bool, additional);
        HouseholdNetwork net;
        // A second device is there to be ignored; mixing its records with the first one's would
        // give another address or extra questions.
        net.announce({{QStringLiteral("Tavrin 77"), QStringLiteral("tavrin-77.local"),
                       QStringLiteral("127.0.9.77"), 80},
                      {QStringLiteral("Tavrin 88"), QStringLiteral("tavrin-88.local"),
                       QStringLiteral("127.0.9.88"), 80}},
                     additional);
        // Two devices announced: the first pointer's.
        QCOMPARE(mdnsHost(net), std::optional<QString>(QStringLiteral("127.0.9.77")));
        QStringList asked;
        for (const auto& [name, type] : net.responder.asked) {
            asked << name + QLatin1Char('/') + QString::number(type);
        }
        QTEST(asked, "asked");
        // The look-up must have closed its socket by the time it returns, on success as on
        // failure.
        QCOMPARE(mdnsOpenSockets(), 0);
    }

    // Answers that must give nothing: garbage, truncations, other names, a wrong-length address,
    // silence until the cut-off.
    void mdnsBadAnswers_data() {
        QTest::addColumn<QList<QByteArray>>("replies");
        // The same defaults as a real answer, so each row differs from one in just the part it
        // names.
        const auto rec = [](const char* owner, quint16 type) {
            dns::Record r;
            r.name = *dns::nameFrom(QString::fromUtf8(owner));
            r.type = type;
            r.rrClass = 1;
            r.ttl = 120;
            return r;
        };
        dns::Record ptr = rec("_mirvalo._tcp.local", dns::PTR);
        ptr.target = *dns::nameFrom(QStringLiteral("T._mirvalo._tcp.local"));
        dns::Record srv = rec("T._mirvalo._tcp.local", dns::SRV);
        srv.target = *dns::nameFrom(QStringLiteral("t.local"));
        dns::Record otherA = rec("other.local", dns::A);
        otherA.ipv4 = 0x7F000905;
        dns::Record otherPtr = rec("_printer._tcp.local", dns::PTR);
        otherPtr.target = *dns::nameFrom(QStringLiteral("P._printer._tcp.local"));
        // Owned by the host the service points to, unlike otherA, but with its ipv4 left unset.
        dns::Record zero = rec("t.local", dns::A);
        const QByteArray good = MdnsResponder::response({ptr}, {srv});
        QTest::newRow("silence") << QList<QByteArray>{};
        QTest::newRow("garbage") << QList<QByteArray>{QByteArray("\x00\x01garbage", 9)};
        // Cuts into the service record at the end of the packet.
        QTest::newRow("truncated") << QList<QByteArray>{good.left(good.size() - 5)};
        QTest::newRow("other names") << QList<QByteArray>{MdnsResponder::response({otherPtr}, {otherA})};
        // Pointer and service fit together, but the service points to t.local and the address
        // belongs to other.local. Taking any address in the packet would return the wrong host.
        QTest::newRow("address of another host")
            << QList<QByteArray>{MdnsResponder::response({ptr}, {srv, otherA})};
        QTest::newRow("this-network address")
            << QList<QByteArray>{MdnsResponder::response({ptr}, {srv, zero})};
        QByteArray wrongLength = MdnsResponder::response({ptr}, {srv, rec("t.local", dns::A)});
        // The packet ends with the address record: two length bytes, then four of address. The low
        // length byte is thus fifth from the end; set to 5 and with one byte appended, the packet
        // stays well formed and just this record is unusable.
        wrongLength[wrongLength.size() - 5] = 5; // the address's data length
        wrongLength.append('\x09');
        QTest::newRow("address of the wrong length") << QList<QByteArray>{wrongLength};
        // Asks for the very name the look-up wants, as another machine on the network might; it
        // lacks the response bit and must not count as an answer.
        QByteArray query = dns::query(*dns::nameFrom(QStringLiteral("_mirvalo._tcp.local")), dns::PTR, true);
        QTest::newRow("a query, not an answer") << QList<QByteArray>{query};
    }
    void mdnsBadAnswers() {
        QFETCH(QList<QByteArray>, replies);
        HouseholdNetwork net;
        // No row yields an address, so a look-up may wait until the cut-off; a short one keeps the
        // table quick.
        net.timing.householdMdnsCutoff = 400ms;
        // The same packets answer every question, whatever was asked.
        net.responder.script = [replies](const QByteArray&) { return replies; };
        QCOMPARE(mdnsHost(net), std::optional<QString>());
        QCOMPARE(mdnsOpenSockets(), 0);
    }

    // Mutated answers: each look-up ends by the cut-off at the latest, its socket closed.
    void mdnsMutatedAnswers() {
        HouseholdNetwork net;
        // Bounds the test: 40 look-ups of at most 150 ms take about six seconds.
        net.timing.householdMdnsCutoff = 150ms;
        net.announce({{QStringLiteral("Tavrin 77"), QStringLiteral("tavrin-77.local"),
                       QStringLiteral("127.0.9.77"), 80}});
        dns::Record ptr;
        ptr.name = *dns::nameFrom(QStringLiteral("_mirvalo._tcp.local"));
        ptr.type = dns::PTR;
        ptr.rrClass = 1;
        ptr.target = *dns::nameFrom(QStringLiteral("Tavrin 77._mirvalo._tcp.local"));
        // Copied from the pointer for the class; owner, type and target are then replaced so that
        // the records chain from service to host to address.
        dns::Record srv = ptr;
        srv.name = ptr.target;
        srv.type = dns::SRV;
        srv.target = *dns::nameFrom(QStringLiteral("tavrin-77.local"));
        dns::Record a = ptr;
        a.name = srv.target;
        a.type = dns::A;
        a.ipv4 = 0x7F00094D;
        const QByteArray good = MdnsResponder::response({ptr}, {srv, a});
        QRandomGenerator random(7);
        // The generator is captured by reference, so its sequence carries on from one answer to
        // the next instead of repeating the same damage.
        net.responder.script = [&random, good](const QByteArray&) {
            QByteArray bytes = good;
            for (int e = 0; e < 3; ++e) {
                // Bytes are overwritten in place, so the size stays; two of the three edits may
                // hit the same byte.
                bytes[int(random.bounded(int(bytes.size())))] = char(random.bounded(256));
            }
            return QList<QByteArray>{bytes};
        };
        for (int round = 0; round < 40; ++round) {
            // The result is ignored, because a damaged packet can still hold a readable address.
            // What counts is that the call returns and leaves no socket open.
            mdnsHost(net);
            QCOMPARE(mdnsOpenSockets(), 0);
        }
    }

    void mdnsCancelled() {
        HouseholdNetwork net;
        // Nobody answers and the cut-off is a minute away, so a prompt end comes from the cancel.
        net.timing.householdMdnsCutoff = 60s;
        const auto cancel = CancelToken::make();
        // Has to be set before the look-up, which blocks this function; the timer fires in the
        // event loop that runs during that wait.
        QTimer::singleShot(50, cancel.get(), [cancel] { cancel->cancel(); });
        QCOMPARE(mdnsHost(net, cancel), std::optional<QString>());
        QCOMPARE(mdnsOpenSockets(), 0);
    }

    // Every household address of the tests and the demo world lies in 127.0.0.0/8.
    void householdStaysOnLoopback() {
        const test::TestPlatform tp;
        DemoWorld world;
        QVERIFY(world.start());
        // Three sources of endpoints: the plain loopback factory, the test platform and the
        // running demo.
        for (const ServiceEndpoints& e :
             {ServiceEndpoints::loopback({1, 2, 3}, 4), tp.endpoints, world.endpoints()}) {
            QVERIFY2(inLoopback(e.householdAddress), qPrintable(e.householdAddress));
            // The first and last host that a sweep of the fallback network would ask.
            for (int host : {1, 254}) {
                QVERIFY(inLoopback(e.householdFallbackPrefix + QLatin1Char('.') + QString::number(host)));
            }
            QVERIFY2(inLoopback(e.mdnsHost), qPrintable(e.mdnsHost));
            // Port 0 is no port to connect to, so a zero would mean an endpoint was left without
            // one.
            QVERIFY(e.householdPort != 0 && e.mdnsPort != 0);
        }
        // These addresses matter as much as the endpoints, since gateways and swept networks are
        // derived from them.
        for (const QString& address : world.interfaces.ipv4()) {
            QVERIFY2(inLoopback(address), qPrintable(address));
        }
        // The product's own addresses are the real ones.
        const ServiceEndpoints product;
        // A default-built ServiceEndpoints is what the product uses, so loopback must come from
        // the test and demo setups and not from the defaults.
        QCOMPARE(product.householdAddress, QStringLiteral("192.168.9.1"));
        // The standard multicast group and port of mDNS.
        QCOMPARE(product.mdnsHost, QStringLiteral("224.0.0.251"));
        QCOMPARE(product.mdnsPort, quint16(5353));
    }

    // The machine's own addresses that may be searched around: private and link-local only.
    void searchableAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("searchable");
        QTest::newRow("10/8") << "10.20.30.40" << true;
        // 172.16/12 runs from 172.16 to 172.31, so this row and the next stand on both sides of
        // its upper edge.
        QTest::newRow("172.16/12") << "172.31.255.1" << true;
        QTest::newRow("just outside 172.16/12") << "172.32.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.10" << true;
        QTest::newRow("link-local") << "169.254.7.7" << true;
        QTest::newRow("public") << "203.0.113.5" << false;
        // 100.64/10 is shared by a provider's customers, so the neighbours there are not the
        // household's own.
        QTest::newRow("carrier-grade NAT") << "100.64.0.1" << false;
        // Loopback is refused here, which is why the tests hand in their 127.0.x addresses through
        // FixedNetworkInterfaces.
        QTest::newRow("loopback") << "127.0.0.1" << false;
    }
    void searchableAddresses() {
        QFETCH(QString, address);
        // The check takes the address as a 32-bit number in host order, which is what
        // toIPv4Address returns.
        QTEST(HostNetworkInterfaces::searchable(QHostAddress(address).toIPv4Address()), "searchable");
    }
};

// Runs without a GUI; the moc include below belongs to the class declared in this .cpp.
MIRVALO_TEST_GUILESS_MAIN(TestTavrinProbe)
#include "test_tavrin_probe.moc"
