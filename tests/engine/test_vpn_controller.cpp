/*
 * Exercises the controller's state model without a tunnel, through a subclass that opens the
 * setters and captures the diagnostic lines and change notifications they cause. Setter tests that
 * need a starting state arrange it, call settle() to discard what that wrote, act, and compare
 * state, lines and notification count. Refusals are first checked against the static recognisers
 * and then passed to handleEvicted, which turns a recognised one into an error status. The
 * take-back tests follow an eviction through reclaim and confOk by watching the request parameters
 * change.
 */
#include "engine/vpn_controller.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QtTest>

using namespace mirvalo;

namespace {

// The state model with the engine's setters opened up; `connect` only records its server.
class ProbeController final : public VpnController {
public:
    // The base is constructed before lines and notified exist, so the base constructor may keep
    // this callback but must not call it.
    ProbeController()
        : VpnController([this](const QString& text, bool urgent) {
            // Folding urgency into the text lets one list comparison check wording, order and
            // urgency together.
            lines << (urgent ? QStringLiteral("!") : QString()) + text;
        }) {
        // The call is qualified because this class's own connect hides QObject::connect. The
        // counter counts emissions, not changed fields, so a setter that alters several fields and
        // emits once counts as 1. Sender and receiver are the same object, so the count is up to
        // date as soon as a setter called on its thread returns.
        QObject::connect(this, &VpnController::changed, this, [this] { ++notified; });
    }

    using VpnController::confOk;
    using VpnController::handleEvicted;
    using VpnController::reclaimRequested;
    using VpnController::setHealth;
    using VpnController::setPing;
    using VpnController::setServerId;
    using VpnController::setSpeed;
    using VpnController::setStatus;

    // Completes without suspending, so a caller that awaits it runs straight on. It leaves the
    // status alone, which keeps connection notifications out of the reclaim tests.
    QCoro::Task<void> connect(int serverId, bool) override {
        connects << serverId;
        co_return;
    }
    QCoro::Task<void> disconnect(bool) override { co_return; }
    QCoro::Task<void> toggle(int) override { co_return; }
    QCoro::Task<void> switchTo(int) override { co_return; }

    // Forget what the arrangement of a test wrote.
    void settle() {
        // Only the recordings are dropped; the controller keeps its state. Call it after the
        // arrangement and before the step under test, otherwise the arrangement's own lines and
        // notifications are counted too.
        lines.clear();
        notified = 0;
    }

    QStringList lines; // diagnostic lines, "!" in front of urgent ones
    int notified = 0;
    // Server ids in call order, so a test can check both which server was asked for and how often.
    QList<int> connects;
};

// A refusal carries both halves: the response with its status and body, and an error. The
// recognisers need the error as well, as the row with a matching response but no error shows.
HttpResult failed(int status, const QByteArray& body) {
    return HttpResult{HttpResponse{status, body, {}}, HttpError{HttpError::Kind::BadResponse}};
}

using Status = VpnStatus;
using Health = TunnelHealth;
using OptText = std::optional<QString>;
using OptInt = std::optional<int>;

} // namespace

// QTest keeps table cells in QVariant, which needs these types known to the meta-type system. The
// macro specialises a template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(HttpResult)
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(OptInt)

class TestVpnController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsDisconnectedAndEmpty() {
        ProbeController vpn;
        QCOMPARE(vpn.status(), Status::disconnected);
        QCOMPARE(vpn.health(), Health::unknown);
        QCOMPARE(vpn.ping(), 0);
        QVERIFY(!vpn.error() && !vpn.serverId() && !vpn.uid() && !vpn.evictedBy());
        QVERIFY(!vpn.reclaimRequested());
        // An unset server id reads as an invalid variant rather than 0, so a property reader can
        // tell "no server" from a number.
        QVERIFY(!vpn.property("serverId").isValid());
        QCOMPARE(vpn.property("status").value<VpnStatus>(), Status::disconnected);
    }

    // The from columns arrange the state, the next three are the arguments of the call under test,
    // and the last three are expectations. An empty ping argument means "leave the ping alone",
    // which differs from passing 0.
    void setStatus_data() {
        QTest::addColumn<Status>("fromStatus");
        QTest::addColumn<OptText>("fromError");
        QTest::addColumn<Health>("fromHealth");
        QTest::addColumn<Status>("status");
        QTest::addColumn<OptText>("error");
        QTest::addColumn<OptInt>("ping");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Health>("health");
        QTest::addColumn<int>("pingAfter");

        const OptText none;
        const OptText e1 = QStringLiteral("No connection");
        const OptText e2 = QStringLiteral("Could not connect");
        QTest::newRow("new status") << Status::disconnected << none << Health::unknown << Status::connecting
                                    << none << OptInt() << QStringList{QStringLiteral("status connecting")}
                                    << Health::unknown << 7;
        QTest::newRow("same status writes no line")
            << Status::connecting << none << Health::unknown << Status::connecting << none << OptInt()
            << QStringList() << Health::unknown << 7;
        // Leaving the error out clears the old one. That is a change of state but not worth a
        // line, so the expected list is empty although the error goes from a text to nothing.
        QTest::newRow("same status without error clears it")
            << Status::error << e1 << Health::unknown << Status::error << none << OptInt() << QStringList()
            << Health::unknown << 7;
        // On an unchanged status a line is written only for a new error text. Here the text goes
        // from "No connection" to "Could not connect", so an urgent line appears; the next row
        // repeats the same text and stays silent.
        QTest::newRow("new error on the same status")
            << Status::error << e1 << Health::unknown << Status::error << e2 << OptInt()
            << QStringList{QStringLiteral("!status error err=Could not connect")} << Health::unknown << 7;
        QTest::newRow("same error again") << Status::error << e1 << Health::unknown << Status::error << e1
                                          << OptInt() << QStringList() << Health::unknown << 7;
        QTest::newRow("error with a new status")
            << Status::connecting << none << Health::unknown << Status::error << e1 << OptInt()
            << QStringList{QStringLiteral("!status error err=No connection")} << Health::unknown << 7;
        // A new connection attempt makes the old health verdict meaningless, so noTraffic falls
        // back to unknown. This happens inside setStatus: no separate health line and no second
        // notification are expected.
        QTest::newRow("connecting resets noTraffic")
            << Status::connected << none << Health::noTraffic << Status::connecting << none << OptInt()
            << QStringList{QStringLiteral("status connecting")} << Health::unknown << 7;
        // Repeating connected must not disturb a verdict already reached, so ok survives, while
        // the explicit ping of 0 still replaces the earlier 7.
        QTest::newRow("connected keeps the health")
            << Status::connected << none << Health::ok << Status::connected << none << OptInt(0)
            << QStringList() << Health::ok << 0;
        QTest::newRow("ping stored when given")
            << Status::connecting << none << Health::unknown << Status::connected << none << OptInt(0)
            << QStringList{QStringLiteral("status connected")} << Health::unknown << 0;
    }
    void setStatus() {
        QFETCH(Status, fromStatus);
        QFETCH(OptText, fromError);
        QFETCH(Health, fromHealth);
        QFETCH(Status, status);
        QFETCH(OptText, error);
        QFETCH(OptInt, ping);
        QFETCH(QStringList, lines);
        QFETCH(Health, health);
        QFETCH(int, pingAfter);

        ProbeController vpn;
        // The 7 is a marker that no row passes as an argument: a pingAfter of 7 proves the ping
        // was left untouched, and 0 proves the given value was stored.
        vpn.setStatus(fromStatus, {.error = fromError, .ping = 7});
        // Set after the status, because a change to connecting resets the health and would wipe
        // out a value arranged earlier.
        vpn.setHealth(fromHealth);
        vpn.settle();

        vpn.setStatus(status, {.error = error, .ping = ping});

        QCOMPARE(vpn.lines, lines);
        // One notification per call, even for the rows where nothing changes, such as the same
        // error again. The health, ping and speed setters differ: they stay quiet when the value
        // is the same.
        QCOMPARE(vpn.notified, 1);
        QCOMPARE(vpn.status(), status);
        QCOMPARE(vpn.error(), error);
        QCOMPARE(vpn.health(), health);
        QCOMPARE(vpn.ping(), pingAfter);
    }

    void setHealth_data() {
        QTest::addColumn<Health>("health");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("notified");
        // A fresh controller already has unknown health, so this row is the no-change case: no
        // line and no notification.
        QTest::newRow("unchanged") << Health::unknown << QStringList() << 0;
        QTest::newRow("no traffic is urgent")
            << Health::noTraffic << QStringList{QStringLiteral("!health noTraffic")} << 1;
        QTest::newRow("ok") << Health::ok << QStringList{QStringLiteral("health ok")} << 1;
        QTest::newRow("verifying") << Health::verifying << QStringList{QStringLiteral("health verifying")}
                                   << 1;
    }
    void setHealth() {
        QFETCH(Health, health);
        QFETCH(QStringList, lines);
        QFETCH(int, notified);
        ProbeController vpn;
        vpn.setHealth(health);
        QCOMPARE(vpn.health(), health);
        QCOMPARE(vpn.lines, lines);
        QCOMPARE(vpn.notified, notified);
    }

    // Values from 1 to 1500 are plausible and stored without a line. Values outside are stored as
    // given, not clamped, and also logged: 1501 gives "ping 1501" and -1 gives "ping -1".
    void setPing_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("notified");
        QTest::newRow("unchanged") << 40 << 40 << QStringList() << 0;
        QTest::newRow("plausible") << 0 << 40 << QStringList() << 1;
        QTest::newRow("edge 1") << 0 << 1 << QStringList() << 1;
        QTest::newRow("edge 1500") << 0 << 1500 << QStringList() << 1;
        QTest::newRow("above 1500") << 0 << 1501 << QStringList{QStringLiteral("ping 1501")} << 1;
        // Zero lies outside the plausible range, so dropping from 40 to 0 is logged. A fresh
        // controller starts at 0, which is why setting 0 as the starting value in other rows
        // changes nothing.
        QTest::newRow("back to zero") << 40 << 0 << QStringList{QStringLiteral("ping 0")} << 1;
        QTest::newRow("negative") << 40 << -1 << QStringList{QStringLiteral("ping -1")} << 1;
    }
    void setPing() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, lines);
        QFETCH(int, notified);
        ProbeController vpn;
        vpn.setPing(from);
        vpn.settle();
        vpn.setPing(to);
        QCOMPARE(vpn.ping(), to);
        QCOMPARE(vpn.lines, lines);
        QCOMPARE(vpn.notified, notified);
    }

    void setSpeedNotifiesOnChangeOnly() {
        ProbeController vpn;
        // Zero for both directions is the starting pair, so this call changes nothing.
        vpn.setSpeed(0, 0);
        QCOMPARE(vpn.notified, 0);
        vpn.setSpeed(12.5, 0);
        vpn.setSpeed(12.5, 0);
        // Only the upload value differs here, which is enough to notify. Of the four calls the
        // second and the fourth change something, hence the count of 2.
        vpn.setSpeed(12.5, 1.25);
        QCOMPARE(vpn.notified, 2);
        QCOMPARE(vpn.downMbps(), 12.5);
        QCOMPARE(vpn.upMbps(), 1.25);
        QVERIFY(vpn.lines.isEmpty());
    }

    // A refusal is recognised only when an error is present, the status fits and the body is a
    // JSON object whose detail is the expected text. The rows break these conditions one at a
    // time.
    void recognisesRefusals_data() {
        QTest::addColumn<HttpResult>("failure");
        QTest::addColumn<bool>("orgFull");
        QTest::addColumn<bool>("notAllowed");
        QTest::addColumn<OptText>("evictedBy");

        const OptText no;
        QTest::newRow("org full") << failed(409, R"({"detail":"org_office_full"})") << true << false << no;
        QTest::newRow("server not allowed")
            << failed(403, R"({"detail":"plan_basic_server_not_allowed"})") << false << true << no;
        QTest::newRow("evicted") << failed(409, R"({"detail":"device_evicted","by":"Office PC"})") << false
                                 << false << OptText(QStringLiteral("Office PC"));
        // An eviction without a name yields an empty string, not an empty optional. Callers
        // therefore have to test for presence: an emptiness test on the text would lose this case.
        QTest::newRow("evicted without by")
            << failed(409, R"({"detail":"device_evicted"})") << false << false << OptText(QStringLiteral(""));
        QTest::newRow("evicted, by null") << failed(409, R"({"detail":"device_evicted","by":null})") << false
                                          << false << OptText(QStringLiteral(""));
        // A name that is not text is converted rather than dropped, so the number 42 becomes "42".
        QTest::newRow("evicted, by a number") << failed(409, R"({"detail":"device_evicted","by":42})")
                                              << false << false << OptText(QStringLiteral("42"));
        QTest::newRow("409 not json") << failed(409, "<html>Conflict</html>") << false << false << no;
        QTest::newRow("409 without detail")
            << failed(409, R"({"error":"device_evicted"})") << false << false << no;
        QTest::newRow("409 list") << failed(409, R"(["device_evicted"])") << false << false << no;
        QTest::newRow("409 detail not text") << failed(409, R"({"detail":1})") << false << false << no;
        // The detail counts only together with its own status: org_office_full and device_evicted
        // need 409, plan_basic_server_not_allowed needs 403. This row and the one with the details
        // swapped keep the pairs apart.
        QTest::newRow("403 with org detail")
            << failed(403, R"({"detail":"org_office_full"})") << false << false << no;
        QTest::newRow("409 with 403's detail")
            << failed(409, R"({"detail":"plan_basic_server_not_allowed"})") << false << false << no;
        // Status and body match an eviction, but the result holds no error, so it is not treated
        // as a refusal.
        QTest::newRow("success carrying the text")
            << HttpResult{HttpResponse{409, R"({"detail":"device_evicted"})", {}}, std::nullopt} << false
            << false << no;
        // A timeout leaves no response at all, so the recognisers must check for one before they
        // read a status or a body.
        QTest::newRow("no response") << HttpResult{std::nullopt, HttpError{HttpError::Kind::ReceiveTimeout}}
                                     << false << false << no;
    }
    void recognisesRefusals() {
        QFETCH(HttpResult, failure);
        QFETCH(bool, orgFull);
        QFETCH(bool, notAllowed);
        QFETCH(OptText, evictedBy);
        // All three recognisers run on each row, so a failure claimed by the wrong one, or by two
        // at once, is noticed as well.
        QCOMPARE(VpnController::isOrgOfficeFull(failure), orgFull);
        QCOMPARE(VpnController::isServerNotAllowed(failure), notAllowed);
        QCOMPARE(VpnController::evictedFrom(failure), evictedBy);
    }

    // The key selects the message shown as the error, and the line is the diagnostic that names
    // the reason. Only the two eviction rows expect a value in evictedBy.
    void handleEvicted_data() {
        QTest::addColumn<HttpResult>("failure");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");
        QTest::addColumn<OptText>("evictedBy");
        QTest::newRow("org full") << failed(409, R"({"detail":"org_office_full"})")
                                  << QStringLiteral("vpn.orgOfficeFull") << QStringLiteral("!org office full")
                                  << OptText();
        QTest::newRow("server not allowed") << failed(403, R"({"detail":"plan_basic_server_not_allowed"})")
                                            << QStringLiteral("vpn.serverNotAllowed")
                                            << QStringLiteral("!server not allowed (403)") << OptText();
        QTest::newRow("evicted") << failed(409, R"({"detail":"device_evicted","by":"Office PC"})")
                                 << QStringLiteral("vpn.evicted")
                                 << QStringLiteral("!device evicted by \"Office PC\"")
                                 << OptText(QStringLiteral("Office PC"));
        QTest::newRow("evicted without by")
            << failed(409, R"({"detail":"device_evicted"})") << QStringLiteral("vpn.evicted")
            << QStringLiteral("!device evicted by \"\"") << OptText(QStringLiteral(""));
    }
    void handleEvicted() {
        QFETCH(HttpResult, failure);
        QFETCH(QString, key);
        QFETCH(QString, line);
        QFETCH(OptText, evictedBy);
        ProbeController vpn;
        // Starting from connecting makes the later error a real status change. The reclaim that
        // follows raises the take-back request; its task can be dropped because QCoro starts a
        // coroutine at once and the overridden connect finishes without suspending.
        vpn.setStatus(Status::connecting);
        (void)vpn.reclaim(1);
        vpn.settle();

        QVERIFY(vpn.handleEvicted(failure));

        // Fetched through the message table, so the expectation follows the wording there instead
        // of repeating it.
        const QString message = mt(key);
        QCOMPARE(vpn.status(), Status::error);
        QCOMPARE(vpn.error(), OptText(message));
        // The reason comes first and the status change second, both urgent, so a reader of the log
        // sees the cause before the effect.
        QCOMPARE(vpn.lines, QStringList({line, QStringLiteral("!status error err=") + message}));
        // The eviction notice and the new status must be published together; a second emission
        // would expose a half-updated state to listeners.
        QCOMPARE(vpn.notified, 1);
        QCOMPARE(vpn.evictedBy(), evictedBy);
        // The property follows the presence of the optional, so an eviction by an unnamed device,
        // held as an empty string, still reads as true.
        QCOMPARE(vpn.property("evicted").toBool(), evictedBy.has_value());
        // Only an eviction withdraws a pending take-back.
        QCOMPARE(vpn.reclaimRequested(), !evictedBy.has_value());
    }

    // Covers a matching status with an unreadable body, a matching body with the wrong status, and
    // no response. Returning false means nothing was handled, so status, log and listeners must
    // all be left untouched.
    void handleEvictedIgnoresOtherFailures() {
        ProbeController vpn;
        vpn.setStatus(Status::connecting);
        vpn.settle();
        QVERIFY(!vpn.handleEvicted(failed(409, "conflict")));
        QVERIFY(!vpn.handleEvicted(failed(500, R"({"detail":"device_evicted"})")));
        QVERIFY(!vpn.handleEvicted(HttpResult{std::nullopt, HttpError{HttpError::Kind::ConnectionError}}));
        QCOMPARE(vpn.status(), Status::connecting);
        QVERIFY(vpn.lines.isEmpty());
        QCOMPARE(vpn.notified, 0);
    }

    void dismissEvictedNotifiesOnlyWhenSet() {
        ProbeController vpn;
        vpn.dismissEvicted();
        QCOMPARE(vpn.notified, 0);
        // Without "by" the notice is an empty string. Dismissing must still clear it and notify
        // once, which fails if the code looks at the text instead of its presence.
        vpn.handleEvicted(failed(409, R"({"detail":"device_evicted"})"));
        vpn.settle();
        vpn.dismissEvicted();
        QVERIFY(!vpn.evictedBy());
        QCOMPARE(vpn.notified, 1);
        vpn.dismissEvicted();
        QCOMPARE(vpn.notified, 1);
    }

    void reclaimAsksForThePlaceUntilAConfigurationArrives() {
        ProbeController vpn;
        // The evict_ui part is there from the start; only reclaim=1 comes and goes with the
        // pending request.
        QCOMPARE(vpn.evictParams(), QStringLiteral("&evict_ui=1"));
        vpn.handleEvicted(failed(409, R"({"detail":"device_evicted","by":"Laptop"})"));
        vpn.settle();

        // waitFor runs an event loop until the coroutine ends, so the checks below see the
        // finished reclaim.
        QCoro::waitFor(vpn.reclaim(5));
        QCOMPARE(vpn.connects, QList<int>{5});
        QVERIFY(!vpn.evictedBy());
        QCOMPARE(vpn.notified, 0); // only the connect's own status changes notify
        QCOMPARE(vpn.evictParams(), QStringLiteral("&evict_ui=1&reclaim=1"));

        // The arrival of a configuration ends the request, so later requests no longer ask for the
        // place. Nothing is notified here because reclaim had already removed the notice.
        vpn.confOk();
        QCOMPARE(vpn.evictParams(), QStringLiteral("&evict_ui=1"));
        QCOMPARE(vpn.notified, 0);
    }

    void confOkClearsTheNotice() {
        ProbeController vpn;
        vpn.handleEvicted(failed(409, R"({"detail":"device_evicted","by":"Laptop"})"));
        vpn.settle();
        // Here the notice is still up, so confOk clears it and notifies once; the second call
        // finds nothing to clear and stays quiet.
        vpn.confOk();
        QVERIFY(!vpn.evictedBy());
        QCOMPARE(vpn.notified, 1);
        vpn.confOk();
        QCOMPARE(vpn.notified, 1);
    }

    void coreServerIdYieldsTheServer() {
        ProbeController vpn;
        // Before a server is set the answer is an empty optional, not 0.
        QCOMPARE(QCoro::waitFor(vpn.coreServerId()), OptInt());
        vpn.setServerId(4);
        QCOMPARE(QCoro::waitFor(vpn.coreServerId()), OptInt(4));
        QCOMPARE(vpn.property("serverId").toInt(), 4);
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included below
// the definition.
MIRVALO_TEST_GUILESS_MAIN(TestVpnController)
#include "test_vpn_controller.moc"
