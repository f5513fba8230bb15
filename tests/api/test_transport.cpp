// The service transport: headers, failover across the three bases, time-outs, error messages and
// the forced sign-out, against local servers on 127.0.0.1.
#include "api/api_values.h"
#include "api/http_call.h"
#include "api/mirvalo_api.h"
#include "api/mirvalo_api_rules.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "i18n/mstrings.h"
#include "support/fake_service.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSslKey>
#include <QTcpServer>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Builds the TLS settings of a local server from a PEM certificate and its RSA key in the test
// certificate directory. The tests choose between a certificate that the client accepts and one
// that it refuses by the file names alone.
QSslConfiguration tlsFrom(const QString& certFile, const QString& keyFile) {
    const QString dir = QStringLiteral(MIRVALO_TEST_CERTS_DIR "/");
    QFile cert(dir + certFile);
    QFile key(dir + keyFile);
    cert.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(cert.readAll()));
    conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    // On the server side this means that no certificate is asked of the client. It does not loosen
    // the client's own check of the server.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    return conf;
}

// The authority that the client is told to accept in addition. fromPath gives an empty list if the
// file is not there, and then trustedTlsBaseWorks would fail.
QList<QSslCertificate> testCa() {
    return QSslCertificate::fromPath(QStringLiteral(MIRVALO_TEST_CERTS_DIR "/ca.pem"));
}

// A port on 127.0.0.1 that refuses connections.
quint16 refusingPort() {
    // Listening without a port number lets the system pick a free one. The probe closes when the
    // function returns, so nobody listens there any more and a test can later start a real server
    // on the same port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

QString baseOn(const QString& origin, const char* prefix) {
    return origin + QLatin1String(prefix);
}

// The transport with its stores, over test fakes.
struct Client {
    explicit Client(ServiceEndpoints endpoints) {
        // The body runs after the member initialisers, so directory has already been built from
        // tp.endpoints and tp.timing when they are assigned here. The tests count on it seeing the
        // new values, also when they change tp.timing later.
        tp.endpoints = std::move(endpoints);
        // Starts from the default timing in place of the test platform's own, then shortens the
        // two time-outs that the failure tests have to wait for.
        tp.timing = Timing();
        tp.timing.apiConnectTimeout = 3s;
        tp.timing.apiReceiveTimeout = 300ms;
    }
    // Declared first because the members below are built from its parts. Members are destroyed in
    // reverse order, so it also outlives them.
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
    // Stays 0 unless a test installs an onUnauthorized callback that counts here.
    int unauthorized = 0;

    // Runs the event loop until the request has ended, so the local servers in the same process
    // can answer meanwhile.
    HttpResult get(const QString& path) { return QCoro::waitFor(api.get(path)); }
};

} // namespace

class TestTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected messages below are English literals, so the language must not depend on the
    // machine.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void requestCarriesSessionAndDeviceHeaders() {
        FakeService service;
        service.route("GET", QStringLiteral("/api/web/me"), LocalReply::json(R"({"id":1})"));
        Client c(service.endpoints());
        // Goes straight into the secret store under the key that SessionStore reads, without a
        // sign-in.
        c.tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok-123"));

        QVERIFY(c.get(QStringLiteral("/api/web/me")).ok());
        const LocalRequest sent = service.requests(QStringLiteral("/api/web/me")).value(0);
        // The caller gives the path without a base; "/vpnapi" comes from the first base. The
        // lookup in the fake service leaves the prefix out.
        QCOMPARE(sent.path, QStringLiteral("/vpnapi/api/web/me"));
        QCOMPARE(sent.header("X-Session-Token"), QByteArray("tok-123"));
        // The device id is sixteen lower-case hexadecimal digits. The value itself is not fixed,
        // so only its form is checked, and below that it stays the same.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$"))
                    .match(QString::fromLatin1(sent.header("X-Device-Id")))
                    .hasMatch());

        // Without a token the header is absent, the device id stays.
        QCoro::waitFor(c.session.clear());
        QVERIFY(c.get(QStringLiteral("/api/web/me")).ok());
        const LocalRequest second = service.requests(QStringLiteral("/api/web/me")).value(1);
        QVERIFY(!second.hasHeader("X-Session-Token"));
        QCOMPARE(second.header("X-Device-Id"), sent.header("X-Device-Id"));
    }

    // The clock is a fake one, so the ten minutes pass by advancing it. The first base refuses
    // connections until a server is started on its port halfway through.
    void primaryDownFailsOverAndReturnsAfterTenMinutes() {
        const quint16 primaryPort = refusingPort();
        LocalHttpServer mirror;
        QVERIFY(mirror.listen());
        mirror.route("GET", QStringLiteral("/wx-data/ping"), LocalReply::json("{}"));
        // The second and third base share the mirror's port, but the mirror has a route only under
        // "/wx-data", the prefix of the second.
        ServiceEndpoints e = ServiceEndpoints::loopback({primaryPort, mirror.port(), mirror.port()}, 1);
        Client c(e);

        QVERIFY(c.get(QStringLiteral("/ping")).ok());
        QCOMPARE(c.directory.index(), 1);
        QVERIFY(c.get(QStringLiteral("/ping")).ok());
        QCOMPARE(mirror.requests().size(), 2); // the second went straight to the mirror

        // Nine minutes later the mirror still serves; after ten the primary is tried again.
        c.tp.clock.advanceMs(9 * 60 * 1000);
        // base() is asked without sending a request: at 540,000 ms the directory must still name
        // the mirror.
        QCOMPARE(c.directory.base(), e.apiBases[1]);
        LocalHttpServer primary;
        // Reuses the port that refused connections so far, so the first base comes alive without a
        // change to the endpoints.
        QVERIFY(primary.listen(primaryPort));
        primary.route("GET", QStringLiteral("/vpnapi/ping"), LocalReply::json("{}"));
        // Together with the nine minutes this makes 601,001 ms, just over the limit of 600,000 ms.
        c.tp.clock.advanceMs(61 * 1000 + 1);
        QVERIFY(c.get(QStringLiteral("/ping")).ok());
        QCOMPARE(primary.requests().size(), 1);
        // Still 2: the request went to the primary alone, not to both servers.
        QCOMPARE(mirror.requests().size(), 2);
        QCOMPARE(c.directory.index(), 0);
    }

    void allBasesDown_data() {
        // Does two jobs: it is the error kind expected at the end, and it tells the test which of
        // the two faulty servers to put last.
        QTest::addColumn<int>("lastKind");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused, hang, bad certificate")
            << int(HttpError::Kind::BadCertificate) << QStringLiteral("No connection to the server");
        QTest::newRow("refused, bad certificate, hang")
            << int(HttpError::Kind::ReceiveTimeout)
            << QStringLiteral("The server is responding too slowly. Please try again.");
    }
    // The three bases fail in different ways, and the caller gets the error of the last one tried.
    // Swapping the second and third base therefore changes both the kind and the message.
    void allBasesDown() {
        QFETCH(int, lastKind);
        QFETCH(QString, message);
        LocalHttpServer hang;
        QVERIFY(hang.listen());
        hang.setFallback([](const LocalRequest&) { return LocalReply::faulty(LocalReply::Fault::Hang); });
        LocalHttpServer untrusted;
        // Port 0 lets the system choose a free port. The client does not accept this certificate
        // although it knows the test authority, so the handshake fails before the "{}" answer
        // could be sent.
        QVERIFY(
            untrusted.listen(0, tlsFrom(QStringLiteral("untrusted.pem"), QStringLiteral("untrusted.key"))));
        untrusted.setFallback([](const LocalRequest&) { return LocalReply::json("{}"); });

        ServiceEndpoints e;
        const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(refusingPort());
        const bool hangLast = lastKind == int(HttpError::Kind::ReceiveTimeout);
        // With hangLast the order is refused, bad certificate, hang; without it the last two
        // change places. The prefixes stay in their positions.
        e.apiBases = {baseOn(refused, "/vpnapi"),
                      baseOn(hangLast ? untrusted.origin() : hang.origin(), "/wx-data"),
                      baseOn(hangLast ? hang.origin() : untrusted.origin(), "/q-feed")};
        e.extraCaCertificates = testCa();
        Client c(e);

        const HttpResult r = c.get(QStringLiteral("/api/web/me"));
        QVERIFY(!r.ok());
        QCOMPARE(int(r.error->kind), lastKind);
        QCOMPARE(failureMessage(r), message);
        // A base that times out is not asked a second time, whether it stands in the middle or at
        // the end.
        QCOMPARE(hang.requests().size(), 1);
        // Three failures move the index from 0 to 1, to 2 and round to 0 again.
        QCOMPARE(c.directory.index(), 0); // the base after the last one tried
    }

    // The counterpart of the bad certificate: the same extra authority, with a certificate that
    // the client accepts.
    void trustedTlsBaseWorks() {
        LocalHttpServer secure;
        QVERIFY(secure.listen(0, tlsFrom(QStringLiteral("server.pem"), QStringLiteral("server.key"))));
        secure.route("GET", QStringLiteral("/vpnapi/ping"), LocalReply::json("{}"));
        ServiceEndpoints e;
        // All bases lead to one server, but only "/vpnapi/ping" has a route. Success with the
        // index still at 0 shows that the first base worked and no failover hid a TLS error.
        e.apiBases = {baseOn(secure.origin(), "/vpnapi"), baseOn(secure.origin(), "/wx-data"),
                      baseOn(secure.origin(), "/q-feed")};
        e.extraCaCertificates = testCa();
        Client c(e);
        QVERIFY(c.get(QStringLiteral("/ping")).ok());
        QCOMPARE(c.directory.index(), 0);
    }

    // Each row gives an answer with an error status, the message made of it and whether it ends
    // the session. A usable detail decides the message before the status does.
    void errorAnswers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signsOut");

        const QString me = QStringLiteral("/api/web/me");
        const QString noConn = QStringLiteral("No connection to the server");
        QTest::newRow("500 without detail")
            << me << 500 << QByteArray("{}") << false << true << noConn << false;
        // The same status as the row above, but a known detail replaces the general text about the
        // connection.
        QTest::newRow("500 with detail")
            << me << 500 << QByteArray(R"({"detail":"email_exists"})") << false << true
            << QStringLiteral("That email is already registered") << false;
        QTest::newRow("detail is a list")
            << me << 400 << QByteArray(R"({"detail":["a","b"]})") << false << true
            << QStringLiteral("The server rejected the request ([\"a\",\"b\"])") << false;
        // A detail that is not text is still shown, here as 42 in the brackets.
        QTest::newRow("detail is a number")
            << me << 422 << QByteArray(R"({"detail":42})") << false << true
            << QStringLiteral("The server rejected the request (42)") << false;
        QTest::newRow("detail with blanks")
            << me << 503 << QByteArray(R"({"detail":"bot not configured"})") << false << true
            << QStringLiteral("The bot is unavailable right now. Please try again later") << false;
        // A detail of null counts as no detail, so the result is that of an empty object.
        QTest::newRow("detail null") << me << 500 << QByteArray(R"({"detail":null})") << false << true
                                     << noConn << false;
        QTest::newRow("html error page") << me << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                         << true << true << noConn << false;
        QTest::newRow("401 on me with a token") << me << 401 << QByteArray("{}") << false << true
                                                << QStringLiteral("Wrong email or password") << true;
        // Without a token there is no session to end, so the message stays the same but the
        // callback is not called.
        QTest::newRow("401 on me without a token") << me << 401 << QByteArray("{}") << false << false
                                                   << QStringLiteral("Wrong email or password") << false;
        // On a sign-in path a 401 speaks about the credentials just entered, not about the stored
        // session, so the token sent along does not lead to a sign-out.
        QTest::newRow("401 on an auth path") << QStringLiteral("/api/web/auth/email") << 401
                                             << QByteArray(R"({"detail":"invalid_credentials"})") << false
                                             << true << QStringLiteral("Wrong email or password") << false;
    }
    void errorAnswers() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, html);
        QFETCH(bool, withToken);
        QFETCH(QString, message);
        QFETCH(bool, signsOut);

        FakeService service;
        // The route takes whatever method is used, and the html column chooses only how the body
        // is labelled.
        service.route("*", path, html ? LocalReply::html(body, status) : LocalReply::json(body, status));
        Client c(service.endpoints());
        if (withToken) {
            c.tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok"));
        }
        // The callback is kept inside c and refers to c itself, which holds as long as c stays in
        // this scope and is not moved.
        c.api.onUnauthorized = [&c] { ++c.unauthorized; };

        const HttpResult r = c.get(path);
        QVERIFY(!r.ok());
        QCOMPARE(r.error->kind, HttpError::Kind::BadResponse);
        QCOMPARE(failureMessage(r), message);
        QCOMPARE(c.unauthorized, signsOut ? 1 : 0);
        QCOMPARE(service.allRequests().size(), 1); // an error status is never sent again
        // An error status is an answer, so the base counts as working and the directory stays on
        // it.
        QCOMPARE(c.directory.index(), 0);
    }

    void silentServerFailsAfterReceiveTimeout() {
        FakeService service;
        service.route("*", QStringLiteral("/slow"), LocalReply::faulty(LocalReply::Fault::Hang));
        Client c(service.endpoints());
        const HttpResult r = c.get(QStringLiteral("/slow"));
        QCOMPARE(int(r.error->kind), int(HttpError::Kind::ReceiveTimeout));
        // One request for each of the three bases. Each waits its 300 ms, so the test takes about
        // 0.9 s.
        QCOMPARE(service.allRequests().size(), 3);
    }

    // A reply that goes before it finishes ends the request as "gone": its caller never waits for
    // good, whether the network manager goes or the reply alone, during the exchange or at its end.
    void replyGoneEndsTheRequest_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("wholeManager");
        QTest::newRow("manager destroyed while the server is silent") << QStringLiteral("hang") << true;
        QTest::newRow("reply deleted while the server is silent") << QStringLiteral("hang") << false;
        QTest::newRow("manager destroyed while the answer drips in") << QStringLiteral("drip") << true;
    }
    // Calls performRequest directly instead of going through Client, because the test must own the
    // network manager to destroy it in the middle of a request.
    void replyGoneEndsTheRequest() {
        QFETCH(QString, fault);
        QFETCH(bool, wholeManager);
        FakeService service;
        LocalReply reply = LocalReply::faulty(LocalReply::Fault::Hang);
        if (fault == QLatin1String("drip")) {
            // 4,002 bytes at 20 ms each would take about 80 s, so the answer is certainly still
            // unfinished when the manager goes.
            reply = LocalReply::json(QByteArray(4000, ' ') + "{}");
            reply.fault = LocalReply::Fault::Drip;
            reply.delayMs = 20;
        }
        service.route("GET", QStringLiteral("/slow"), reply);
        auto manager = std::make_unique<QNetworkAccessManager>();
        HttpRequest request;
        request.url = QUrl(service.endpoints().apiBases.front() + QStringLiteral("/slow"));
        std::optional<HttpResult> result;
        // The captures live in the lambda object, not in the coroutine. It needs a name that lasts
        // until the end of the test; a temporary lambda would leave the coroutine with dangling
        // references after its first suspension.
        const auto send = [&]() -> QCoro::Task<void> {
            // Both time-outs are longer than the 2 s that the test waits below, so a result within
            // that time can come only from the deletion and not from a time-out.
            result = co_await performRequest(manager.get(), request, {5s, 5s}, {});
        };
        QCoro::Task<void> running = send();
        // Nothing is deleted before the server has seen the request; otherwise the test would
        // cover a request that had not yet begun.
        QTRY_COMPARE(service.count(QStringLiteral("/slow")), 1);
        // Gives the dripping answer time for a few bytes, so that the reply goes while data is
        // arriving.
        QTest::qWait(60);
        // The replies are children of the manager: destroying it takes them along, and findChild
        // gets at the single one for the case where the manager lives on.
        if (wholeManager)
            manager.reset();
        else
            delete manager->findChild<QNetworkReply*>();
        // Polls with a limit instead of using waitFor, so a request that never ends fails the test
        // and does not block it.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 2000);
        QVERIFY(!result->ok());
        QCOMPARE(int(result->error->kind), int(HttpError::Kind::Cancelled));
        QCOMPARE(result->error->message, QStringLiteral("gone"));
    }

    void droppedConnectionIsRetried() {
        FakeService service;
        int calls = 0;
        // The count runs across the bases: the first request is dropped wherever it arrives, the
        // next one is answered.
        service.route("*", QStringLiteral("/flaky"), [&calls](const LocalRequest&) {
            return ++calls == 1 ? LocalReply::faulty(LocalReply::Fault::Drop)
                                : LocalReply::json(R"({"ok":true})");
        });
        Client c(service.endpoints());
        const HttpResult r = c.get(QStringLiteral("/flaky"));
        QVERIFY(r.ok());
        QCOMPARE(r.body(), QByteArray(R"({"ok":true})"));
    }

    // getString takes a function from base to URL, not a finished URL, so the address can be built
    // anew for the next base after a failure.
    void getStringFailsOverWithoutServiceHeaders() {
        const quint16 primaryPort = refusingPort();
        LocalHttpServer mirror;
        QVERIFY(mirror.listen());
        mirror.route("GET", QStringLiteral("/wx-data/api/entries"), LocalReply::text("a\nb"));
        mirror.route("GET", QStringLiteral("/wx-data/missing"), LocalReply::text("no", 404));
        Client c(ServiceEndpoints::loopback({primaryPort, mirror.port(), mirror.port()}, 1));
        c.tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok"));

        const auto url = [](const QString& path) {
            // The inner function holds its own copy of the path, because it is called after url()
            // has returned and the parameter is gone.
            return [path](const QString& base) { return QUrl(base + path); };
        };
        const HttpResult ok = QCoro::waitFor(c.directory.getString(url(QStringLiteral("/api/entries"))));
        QVERIFY(ok.ok());
        QCOMPARE(ok.body(), QByteArray("a\nb"));
        // A token is stored, so its absence here shows that getString does not add it, unlike
        // api.get.
        QVERIFY(!mirror.requests().value(0).hasHeader("X-Session-Token"));

        const HttpResult missing = QCoro::waitFor(c.directory.getString(url(QStringLiteral("/missing"))));
        // The 404 comes back as a result with its status, not as a lost connection.
        QCOMPARE(missing.status(), 404);
        QCOMPARE(mirror.requests().size(), 2); // not retried
    }

    // The session token and device id never follow a redirect to another origin (here another port);
    // the refused redirect fails over like any protocol error. Within the origin a redirect is followed.
    void redirectToAnotherOriginIsNotFollowed() {
        FakeService service;
        LocalHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        // Answers whatever it is asked with success. A followed redirect would therefore show
        // twice: as a good result and as a request in its list.
        elsewhere.setFallback([](const LocalRequest&) { return LocalReply::json(R"({"id":1})"); });
        service.route(
            "GET", QStringLiteral("/api/web/me"),
            FakeService::withHeaders(LocalReply::json("{}", 302),
                                     {{"Location", (elsewhere.origin() + "/vpnapi/api/web/me").toUtf8()}}));
        // Points back to the first base of the same service, so origin and port stay the same and
        // the redirect may be followed.
        service.route("GET", QStringLiteral("/api/web/moved"),
                      FakeService::withHeaders(LocalReply::json("{}", 302),
                                               {{"Location", (service.base(0) + "/api/web/here").toUtf8()}}));
        service.route("GET", QStringLiteral("/api/web/here"), LocalReply::json(R"({"id":2})"));
        Client c(service.endpoints());
        c.tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok-secret"));

        const HttpResult r = c.get(QStringLiteral("/api/web/me"));
        QVERIFY(!r.ok());
        // Being retryable is what sends the request on to the other bases, which give the same
        // redirect in turn.
        QVERIFY(r.error->retryable());
        QCOMPARE(service.count(QStringLiteral("/api/web/me")), 3); // every base tried
        // Empty means that no request went there at all, not even one without the token.
        QVERIFY(elsewhere.requests().isEmpty());

        const HttpResult moved = c.get(QStringLiteral("/api/web/moved"));
        QVERIFY(moved.ok());
        QCOMPARE(moved.body(), QByteArray(R"({"id":2})"));
        // Inside the origin the token goes along to the new address. The body with id 2 has
        // already shown that the request arrived there.
        QCOMPARE(service.last(QStringLiteral("/api/web/here"))->header("X-Session-Token"),
                 QByteArray("tok-secret"));
    }

    // An answer that drips in a byte at a time keeps the receive time-out from ever running out; the
    // whole exchange still ends at its deadline.
    void drippingAnswerEndsAtTheDeadline() {
        // Bytes come 20 ms apart, well below the receive time-out of 300 ms, which starts again
        // with each of them. The full body would need about 80 s.
        FakeService service;
        LocalReply drip = LocalReply::json(QByteArray(4000, ' ') + "{}");
        drip.fault = LocalReply::Fault::Drip;
        drip.delayMs = 20;
        service.route("GET", QStringLiteral("/api/web/me"), drip);
        Client c(service.endpoints());
        c.tp.timing.apiConnectTimeout = 400ms;
        c.tp.timing.apiReceiveTimeout = 300ms;
        // With 0 the limit is worked out from the two values above: 400 ms and 300 ms make 700 ms
        // for one exchange.
        c.tp.timing.apiExchangeLimit = 0ms; // the connect and receive time-outs together

        const HttpResult r = QCoro::waitFor(c.directory.getString(
            [&](const QString& base) { return QUrl(base + QStringLiteral("/api/web/me")); }));
        QVERIFY(!r.ok());
        // The deadline is reported as the same kind as a silent server, so the user gets the same
        // text about a slow answer.
        QCOMPARE(int(r.error->kind), int(HttpError::Kind::ReceiveTimeout));
        QCOMPARE(failureMessage(r), QStringLiteral("The server is responding too slowly. Please try again."));
    }

    // The cap is inclusive: a body of exactly that size passes and one byte more fails. Records
    // and configurations have separate caps, so the size and the cap are given together.
    void answersAreCapped_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("ok");
        QTest::newRow("record at the cap") << kMaxRecordBytes << kMaxRecordBytes << true;
        QTest::newRow("record above the cap") << kMaxRecordBytes + 1 << kMaxRecordBytes << false;
        QTest::newRow("configuration of 3 MiB") << qint64(3 * 1024 * 1024) << kMaxConfigBytes << true;
        QTest::newRow("configuration above 4 MiB") << kMaxConfigBytes + 1 << kMaxConfigBytes << false;
    }
    void answersAreCapped() {
        QFETCH(qint64, size);
        QFETCH(qint64, cap);
        QFETCH(bool, ok);
        FakeService service;
        service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(QByteArray(size, 'x')));
        Client c(service.endpoints());
        const HttpResult r = QCoro::waitFor(c.directory.getString(
            [](const QString& base) { return QUrl(base + QStringLiteral("/api/conf/xray")); }, nullptr, cap));
        QCOMPARE(r.ok(), ok);
        if (!ok) {
            // An answer that is too large is not asked for again from the other bases, so the
            // route is reached once.
            QVERIFY(!r.error->retryable());
            QCOMPARE(service.count(QStringLiteral("/api/conf/xray")), 1);
            // What was read before the request was stopped may remain in the body, but never more
            // than the cap.
            QVERIFY(r.body().size() <= cap);
        } else {
            QCOMPARE(r.body().size(), size);
        }
    }

    // The network stack's message quotes the URL; its query (account and device ids) never reaches it.
    void failureMessageHasNoQuery() {
        FakeService service;
        // A 403 makes the network stack write an error message with the URL in it, which is the
        // text checked here.
        service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::json(R"({"detail":"no"})", 403));
        Client c(service.endpoints());
        const HttpResult r = QCoro::waitFor(c.directory.getString([](const QString& base) {
            return QUrl(base + QStringLiteral(
                                   "/api/conf/xray?uid=8c1f0f5e-4d1b-4a53-9d2e-3a1b2c3d4e5f&device_id=feed"));
        }));
        QVERIFY(!r.ok());
        // The path must still be there. Otherwise an empty message would pass the two checks below
        // without proving that the query was cut off.
        QVERIFY2(r.error->message.contains(QLatin1String("/api/conf/xray")), qPrintable(r.error->message));
        QVERIFY2(!r.error->message.contains(QLatin1String("uid")), qPrintable(r.error->message));
        QVERIFY(!r.error->message.contains(QLatin1String("feed")));
    }

    // Several requests can fail at the same base at once. Each reports the base it used, and only
    // a report about the current base moves on, so late ones do not skip a working mirror.
    void markFailedMovesOnlyFromTheCurrentBase() {
        TestPlatform tp;
        ApiDirectory d(tp.endpoints, tp.clock, tp.timing);
        const QString primary = d.base();
        const QString mirror1 = d.markFailed(primary);
        QCOMPARE(mirror1, tp.endpoints.apiBases[1]);
        QCOMPARE(d.markFailed(primary), mirror1); // a late failure of the old base changes nothing
        QCOMPARE(d.markFailed(mirror1), tp.endpoints.apiBases[2]);
        // The third base is the last, so its failure wraps round to the first.
        QCOMPARE(d.markFailed(tp.endpoints.apiBases[2]), primary);
        // Back on the primary by rotation: no return clock is left running.
        tp.clock.advanceMs(3600 * 1000);
        // An hour is far beyond the ten minutes after which a mirror gives way to the primary, and
        // the base must not change.
        QCOMPARE(d.base(), primary);
    }

    void serverTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: none
        // The service may leave out the zone. Reading such a time as local would shift it by the
        // machine's offset.
        QTest::newRow("no zone counts as UTC") << "2026-03-01T10:00:00"
                                               << "2026-03-01T10:00:00Z";
        // Blanks around the text are dropped before it is read.
        QTest::newRow("trailing Z") << " 2026-03-01T10:00:00Z "
                                    << "2026-03-01T10:00:00Z";
        // 13:00 at three hours ahead of UTC is 10:00 UTC; in the next row 05:00 at five hours
        // behind is the same moment.
        QTest::newRow("offset with colon") << "2026-03-01T13:00:00+03:00"
                                           << "2026-03-01T10:00:00Z";
        QTest::newRow("offset without colon") << "2026-03-01T05:00:00-0500"
                                              << "2026-03-01T10:00:00Z";
        QTest::newRow("fractional seconds") << "2026-03-01T10:00:00.250"
                                            << "2026-03-01T10:00:00.250Z";
        QTest::newRow("empty") << "   "
                               << "";
        QTest::newRow("garbage") << "yesterday"
                                 << "";
        // Month 13 has the right form but is no date, so it gives no value instead of rolling over
        // into the next year.
        QTest::newRow("bad month") << "2026-13-01T10:00:00"
                                   << "";
    }
    void serverTime() {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const std::optional<QDateTime> t = parseServerTime(text);
        if (utc.isEmpty()) {
            QVERIFY(!t);
            return;
        }
        QVERIFY(t);
        // The result must already be in local time for display. The comparison itself is made in
        // UTC, so it holds in whatever zone the tests run.
        QCOMPARE(t->timeSpec(), Qt::LocalTime);
        QCOMPARE(t->toUTC(), QDateTime::fromString(utc, Qt::ISODateWithMs));
    }

    void nonEmpty_data() {
        QTest::addColumn<QJsonValue>("value");
        // A null QString stands for "no value expected", which isNull can tell apart from an empty
        // text.
        QTest::addColumn<QString>("text"); // null: none
        QTest::newRow("text trimmed") << QJsonValue(QStringLiteral("  ab ")) << QStringLiteral("ab");
        // Text of blanks alone is empty after trimming and counts as absent, the same as null or a
        // missing key.
        QTest::newRow("blank") << QJsonValue(QStringLiteral("   ")) << QString();
        QTest::newRow("null") << QJsonValue() << QString();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        // A number is not refused but turned into its text, so an id may come as 7 or as "7".
        QTest::newRow("number") << QJsonValue(7) << QStringLiteral("7");
    }
    void nonEmpty() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        const std::optional<QString> got = _nonEmpty(value);
        // Checks presence in both directions first, so got is read below only when it holds a
        // value.
        QCOMPARE(got.has_value(), !text.isNull());
        if (got) {
            QCOMPARE(*got, text);
        }
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
