// The demo world's service and exit probes, through the client's own service client.
#include "api/mirvalo_api.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "demo/demo_world.h"
#include "i18n/mstrings.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

struct Client {
    explicit Client(const ServiceEndpoints& endpoints) { tp.endpoints = endpoints; }
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
};

HttpResult browse(const QUrl& url) {
    QNetworkAccessManager http;
    return QCoro::waitFor(performRequest(&http, HttpRequest{"GET", url, {}, {}, {}}, {}, {}));
}

QString traceIp(const QUrl& url) {
    const HttpResult result = browse(url);
    for (const QString& line : QString::fromUtf8(result.body()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("ip="))) {
            return line.mid(3);
        }
    }
    return {};
}

} // namespace

class TestDemoService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signInAndTheAccount() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        QVERIFY(!QCoro::waitFor(c.api.me()).has_value());
        QVERIFY(!QCoro::waitFor(c.api.login(DemoService::kEmail, QStringLiteral("wrong"))).ok);
        QVERIFY(QCoro::waitFor(c.api.login(DemoService::kEmail, DemoService::kPassword)).ok);
        const std::optional<Account> account = QCoro::waitFor(c.api.me());
        QVERIFY(account.has_value());
        QCOMPARE(account->uuid, std::optional<QString>(DemoService::kUuid));
        QVERIFY(!account->lockedServers.isEmpty());
        const QList<ServerItem> servers = QCoro::waitFor(c.api.servers(account));
        QCOMPARE(servers.first().id, 0);
        QVERIFY(std::any_of(servers.cbegin(), servers.cend(),
                            [](const ServerItem& s) { return s.russiaAccess(); }));
        QVERIFY(QCoro::waitFor(c.api.parentalSelf()).has_value());
        QVERIFY(QCoro::waitFor(c.api.vpnDevices()).has_value());
        QVERIFY(QCoro::waitFor(c.api.tavrinDevices()).has_value());
        QVERIFY(!QCoro::waitFor(c.api.faq(QStringLiteral("en"))).isEmpty());
    }

    void telegramLinkingEndsLinked() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        QVERIFY(QCoro::waitFor(c.api.login(DemoService::kEmail, DemoService::kPassword)).ok);
        const std::optional<TelegramStart> start = QCoro::waitFor(c.api.attachTelegramStart());
        QVERIFY(start.has_value());
        QVERIFY(start->deepLink.startsWith(QLatin1String("http://127.0.0.1:")));
        QStringList answers;
        for (int i = 0; i <= DemoService::kPendingLinkPolls; ++i) {
            answers << QCoro::waitFor(c.api.attachTelegramPoll(start->nonce));
        }
        QCOMPARE(answers.last(), QStringLiteral("ok"));
        QVERIFY(QCoro::waitFor(c.api.me())->telegramId.has_value());
    }

    // A new address: an account waiting for its Telegram confirmation until the activation page opens.
    void registrationWaitsForTheConfirmation() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        const QString email = QStringLiteral("new.user@mirvalo.test");
        const RegisterResult reg = QCoro::waitFor(c.api.register_(
            QStringLiteral("Ann"), QStringLiteral(" New.User@mirvalo.test "), QStringLiteral("12345678")));
        QVERIFY(reg.ok);
        QVERIFY(!reg.activated);
        QCOMPARE(reg.activateLink, std::optional<QString>(world.service.activationLink(email)));
        QVERIFY(reg.activateLink->startsWith(world.service.origin() + QStringLiteral("/")));

        std::optional<Account> account = QCoro::waitFor(c.api.me());
        QVERIFY(account.has_value());
        QVERIFY(account->trialPending);
        QVERIFY(!account->telegramId.has_value());
        QCOMPARE(account->email, std::optional<QString>(email));
        QVERIFY(account->uuid.has_value() && *account->uuid != DemoService::kUuid);
        QCOMPARE(QCoro::waitFor(c.api.resendActivation()), reg.activateLink);

        // A link that names no registration confirms nothing.
        QUrl wrong(*reg.activateLink);
        wrong.setQuery(QStringLiteral("start=0000"));
        QCOMPARE(browse(wrong).status(), 404);
        QVERIFY(QCoro::waitFor(c.api.me())->trialPending);

        QCOMPARE(browse(QUrl(*reg.activateLink)).status(), 200);
        account = QCoro::waitFor(c.api.me());
        QVERIFY(account->telegramId.has_value());
        QVERIFY(!account->trialPending);
        QCOMPARE(QCoro::waitFor(c.api.resendActivation()), std::optional<QString>());

        // The new account signs in again with its own password; the demo account is unchanged.
        Client other(world.endpoints());
        QVERIFY(QCoro::waitFor(other.api.login(email, QStringLiteral("12345678"))).ok);
        QCOMPARE(QCoro::waitFor(other.api.me())->uuid, account->uuid);
        QVERIFY(QCoro::waitFor(other.api.login(DemoService::kEmail, DemoService::kPassword)).ok);
        QCOMPARE(QCoro::waitFor(other.api.me())->uuid, std::optional<QString>(DemoService::kUuid));
    }

    void registrationRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString taken = mt(QStringLiteral("err.emailExists"));
        QTest::newRow("the demo account") << "Ann" << DemoService::kEmail << "12345678" << taken;
        QTest::newRow("registered before") << "Bob"
                                           << "FIRST@mirvalo.test"
                                           << "12345678" << taken;
        QTest::newRow("short password") << "Ann"
                                        << "second@mirvalo.test"
                                        << "1234567" << mt(QStringLiteral("auth.passShort"));
    }
    void registrationRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        QVERIFY(QCoro::waitFor(c.api.register_(QStringLiteral("First"), QStringLiteral("first@mirvalo.test"),
                                               QStringLiteral("abcdefgh")))
                    .ok);
        const RegisterResult reg = QCoro::waitFor(c.api.register_(name, email, password));
        QVERIFY(!reg.ok);
        QCOMPARE(reg.error, std::optional<QString>(message));
        QVERIFY(world.service.activationLink(QStringLiteral("second@mirvalo.test")).isEmpty());
    }

    void exitProbeFollowsTheSimulatedRoutes() {
        DemoWorld world;
        QVERIFY(world.start());
        const ServiceEndpoints e = world.endpoints();
        // No core loaded here: the traffic walks past any tunnel, so the home address shows.
        QCOMPARE(traceIp(e.traceV4), world.host.homeV4);
        world.host.coreState = [] {
            McoreAdapterState s;
            s.running = true;
            s.tunUp = true;
            s.tunName = QStringLiteral("Mirvalo");
            s.generation = 1;
            return std::optional(s);
        };
        world.host.syncCore();
        const int tun = world.host.tunnelAdapterIndexes().value(0);
        QVERIFY(tun > 0);
        world.host.addRoute(QStringLiteral("0.0.0.0/1"), QStringLiteral("172.19.0.1"), tun);
        world.host.addRoute(QStringLiteral("128.0.0.0/1"), QStringLiteral("172.19.0.1"), tun);
        QCOMPARE(world.host.trafficIntoTunnel(), true);
        QCOMPARE(traceIp(e.traceV4), world.host.exitV4);
    }
};

QTEST_GUILESS_MAIN(TestDemoService)
#include "test_demo_service.moc"
