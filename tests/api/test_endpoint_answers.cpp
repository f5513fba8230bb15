// What each operation sends and what it makes of the answers a service gives on success, including
// answers with missing keys, fields of the wrong JSON type and HTML instead of JSON.
#include "endpoint_ops.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

// Lets std::optional<QString> travel through QVariant, on which addColumn and QFETCH are built.
// The updateProfileFields table has three columns of this type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QStringList gLog;

// Stores the text without its type or context and passes nothing on, so messages do not reach the
// console while this handler is installed.
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    gLog.append(message);
}

// Stands for a web page arriving where JSON is expected. It has to begin with "<", because
// answers() and parentalSetErrors() pick the HTML reply by that first character.
const QByteArray kHtml = "<!doctype html><html><body>Welcome</body></html>";

// Turns a message key into the outcome text expected for a failure, so the tables name keys and
// hold no message wording.
QString err(const char* key) {
    return errText(mt(QLatin1String(key)));
}

} // namespace

// Runs API operations against a fake service and compares either the recorded request or the
// outcome written as a short text. The tables of requests and answers go through endpointOp, which
// supplies method, path and a run function by name; the later tests call the API directly for
// rules about labels, errors, sources and storage. Each test function builds its own ApiFixture,
// so requests, settings and sign-out counts start afresh for each row. The log list is the one
// state shared between tests, which makes the order of the slots matter.
class TestEndpointAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot before the other tests, so the handler is in place by the time the
    // first operation logs something.
    void initTestCase() { qInstallMessageHandler(capture); }

    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("body"); // "" for none
        QTest::addColumn<QString>("query");
        // The operation name doubles as the row name, so a failing row tells which operation it
        // was. An omitted query means the request must carry none.
        const auto row = [](const char* op, const char* body, const char* query = "") {
            QTest::newRow(op) << QString::fromLatin1(op) << QString::fromUtf8(body)
                              << QString::fromLatin1(query);
        };
        row("login", R"({"email":"ann@example.org","password":"pass-w0rd-secret"})");
        row("register", R"({"name":"Ann","email":"ann@example.org","password":"pass-w0rd-secret"})");
        row("emailCodeSend", R"({"email":"ann@example.org"})");
        row("emailCodeVerify", R"({"email":"ann@example.org","code":"123456"})");
        row("loginByCode", R"({"code":"K7Q2"})");
        row("telegramStart", "");
        row("telegramPoll", R"({"nonce":"n1"})");
        row("resendActivation", "");
        row("loginCodeGenerate", R"({"platform":"login"})");
        row("me", "");
        row("updateProfile", R"({"name":"Ann","password":"new-pass-secret"})");
        row("emailVerifySend", R"({"email":"ann@example.org"})");
        row("emailVerifyConfirm", R"({"code":"123456"})");
        // An empty object is not the same as no body here: "{}" takes the JSON comparison in
        // requests(), while "" demands zero bytes.
        row("orgWebLink", "{}");
        row("servers", "");
        row("vpnDevices", "");
        // The id has to go out as a JSON number; the documents are compared by type too, so "12"
        // would not match 12.
        row("revokeVpnDevice", R"({"id":12})");
        row("renameVpnDevice", R"({"id":12,"label":"Work laptop"})");
        row("ackDeviceNotice", R"({"device_id":"0123456789abcdef"})");
        row("sessions", "");
        row("revokeOtherSessions", "");
        row("referralStats", "");
        row("referralApply", R"({"code":"AB12"})");
        row("attachTelegramStart", "");
        row("attachTelegramPoll", R"({"nonce":"n1"})");
        row("detachTelegram", "");
        row("parentalList", "");
        row("parentalSelf", "");
        // The device id and the settings share one flat object. parentalSetErrors() covers the
        // case where the settings bring an "id" of their own.
        row("parentalSet", R"({"enabled":true,"id":12})");
        row("parentalUnlock", R"({"pin":"4321"})");
        row("tavrinDevices", "");
        row("tavrinGenerateCode", R"({"platform":"tavrin"})");
        row("tavrinCabinetLink", R"({"device_id":"tv-1"})");
        row("revokeTavrin", R"({"device_id":"tv-1"})");
        // Only the label is in the body, because this operation names the device in the path, as
        // renameTavrinLabel() shows with "/tavrin/devices/tv-1".
        row("renameTavrin", R"({"label":"Dacha"})");
        row("submitSupportTicket", R"({"text":"It drops","app_version":"1.4.0"})");
        row("submitDiag", R"({"lines":["line one","line two"],"app_version":"1.4.0","platform":"windows"})");
        row("faq", "", "lang=en");
    }

    // Method, path, body and query of every operation, with the session and device headers.
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, body);
        QFETCH(QString, query);
        const EndpointOp& operation = endpointOp(op);
        ApiFixture f;
        // "{}" is enough for each operation to finish. Some report a failure on it, such as login
        // for want of a token, but the outcome is dropped because only the request counts here.
        f.service.route(operation.method, operation.path, LocalReply::json("{}"));
        operation.run(*f.api);

        // The result is empty when nothing reached the path, so the check below has to come before
        // sent is dereferenced.
        const std::optional<LocalRequest> sent = f.service.last(operation.path);
        QVERIFY(sent);
        QCOMPARE(sent->method, operation.method);
        // Exactly one request: a repeated call would fail the row even if its content were right.
        QCOMPARE(f.service.count(operation.path), 1);
        if (body.isEmpty()) {
            QCOMPARE(sent->body, QByteArray());
        } else {
            // Comparing parsed documents makes key order and spacing irrelevant. A body that is
            // not JSON parses to a null document and so differs from the expected object.
            QCOMPARE(QJsonDocument::fromJson(sent->body), QJsonDocument::fromJson(body.toUtf8()));
        }
        QCOMPARE(sent->query.toString(), query);
        // Checked for each row, so the sign-in operations are expected to carry both headers as
        // well.
        QCOMPARE(sent->header("X-Session-Token"), ApiFixture::kToken.toUtf8());
        QCOMPARE(sent->header("X-Device-Id"), QByteArray("0123456789abcdef"));
    }

    // The expected text is a kind, a colon and the values read, as in "code:AB12,120". "none"
    // means that no result came back, "ok" a success without a value, and err(...) the message of
    // a failure.
    void answers_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* op, const QByteArray& body,
                            const QString& expected) {
            QTest::newRow(name) << QString::fromLatin1(op) << body << expected;
        };
        // Sign-in and registration.
        row("login token", "login", R"({"token":"T1"})", "ok");
        // A missing or empty token has its own message, while a token of the wrong type or an HTML
        // page counts as an unreadable answer and gives the general retry message.
        row("login no token", "login", "{}", err("err.noToken"));
        row("login empty token", "login", R"({"token":""})", err("err.noToken"));
        row("login token list", "login", R"({"token":["T1"]})", err("acct.failedRetry"));
        row("login html", "login", kHtml, err("acct.failedRetry"));
        row("register full", "register",
            R"({"token":"T1","activated":true,"activate_link":"https:\/\/a.example/x"})",
            "register:1,1,https://a.example/x");
        row("register pending", "register", R"({"activated":false})", "register:0,0,-");
        // The text "true" is not taken as the boolean, yet it does not spoil the answer: the flag
        // just stays 0. A wrongly typed token or link, in the next two rows, fails the whole
        // answer.
        row("register activated text", "register", R"({"activated":"true"})", "register:0,0,-");
        row("register token number", "register", R"({"token":5})", err("acct.failedRetry"));
        row("register link list", "register", R"({"activate_link":[1]})", err("acct.failedRetry"));
        // The body is not looked at, so even HTML is a success. Compare "emailVerifySend html"
        // below, where the answer holds a flag that has to be read.
        row("emailCodeSend any", "emailCodeSend", kHtml, "ok");
        row("emailCodeVerify token", "emailCodeVerify", R"({"token":"T1"})", "ok");
        // Without a token these code-based sign-ins blame the code, not the answer as login does.
        // A null token in "loginByCode null token" is treated like a missing one.
        row("emailCodeVerify no token", "emailCodeVerify", "{}", err("err.invalidCode"));
        row("loginByCode token", "loginByCode", R"({"token":"T1"})", "ok");
        row("loginByCode null token", "loginByCode", R"({"token":null})", err("err.invalidCode"));
        // The JSON escape "\/" decodes to a plain slash, hence the plain link in the expected
        // text.
        row("telegramStart", "telegramStart", R"({"deep_link":"tg:\/\/resolve?domain=b","nonce":"n1"})",
            "tg:tg://resolve?domain=b,n1");
        // Link and nonce are both required; with one missing or of the wrong type there is no
        // result at all.
        row("telegramStart no nonce", "telegramStart", R"({"deep_link":"tg:\/\/x"})", "none");
        row("telegramStart link number", "telegramStart", R"({"deep_link":1,"nonce":"n1"})", "none");
        row("telegramPoll ok", "telegramPoll", R"({"status":"ok","token":"T1"})", "text:T1");
        row("telegramPoll pending", "telegramPoll", R"({"status":"pending"})", "none");
        // A status of "ok" is not enough by itself. Without a usable token the poll gives the same
        // "none" as a pending one.
        row("telegramPoll ok without token", "telegramPoll", R"({"status":"ok"})", "none");
        row("telegramPoll token list", "telegramPoll", R"({"status":"ok","token":[1]})", "none");
        row("resendActivation link", "resendActivation", R"({"activate_link":"https:\/\/a.example"})",
            "text:https://a.example");
        row("resendActivation none", "resendActivation", "{}", "none");
        row("resendActivation object", "resendActivation", R"({"activate_link":{}})", "none");
        row("loginCodeGenerate ttl", "loginCodeGenerate", R"({"code":"AB12","ttl":120})", "code:AB12,120");
        // "expires_in" stands in when "ttl" is absent. The numeric code 5512 becomes text, and
        // 90.9 seconds are cut to 90, not rounded to 91.
        row("loginCodeGenerate expires_in", "loginCodeGenerate", R"({"code":5512,"expires_in":90.9})",
            "code:5512,90");
        // Missing fields have defaults, an empty code and 600, but a lifetime given as text in the
        // next row is not converted and drops the whole result.
        row("loginCodeGenerate empty", "loginCodeGenerate", "{}", "code:,600");
        row("loginCodeGenerate ttl text", "loginCodeGenerate", R"({"ttl":"60"})", "none");
        // Account, profile and e-mail.
        row("me", "me", R"({"id":7,"name":"Ann"})", "account:7");
        // An empty object is still an account, with id 0. The rows after it show that a present
        // field of the wrong type does drop the account, so missing and mistyped differ.
        row("me empty", "me", "{}", "account:0");
        row("me name list", "me", R"({"id":7,"name":["Ann"]})", "none");
        row("me id text", "me", R"({"id":"7"})", "none");
        row("me servers text", "me", R"({"servers":"de"})", "none");
        row("me servers of numbers", "me", R"({"servers":[1]})", "none");
        row("me html", "me", kHtml, "none");
        row("me list", "me", "[1]", "none");
        row("updateProfile", "updateProfile", "{}", "ok");
        row("emailVerifySend merge", "emailVerifySend", R"({"needs_merge":true})", "send:true");
        row("emailVerifySend plain", "emailVerifySend", "{}", "send:false");
        row("emailVerifySend html", "emailVerifySend", kHtml, err("acct.failedRetry"));
        row("emailVerifyConfirm merged", "emailVerifyConfirm", R"({"merged":true})", "confirm:true");
        // As with "activated" above, a flag that is not a JSON boolean reads as false instead of
        // failing.
        row("emailVerifyConfirm plain", "emailVerifyConfirm", R"({"merged":"yes"})", "confirm:false");
        row("emailVerifyConfirm html", "emailVerifyConfirm", kHtml, err("acct.failedRetry"));
        row("orgWebLink https", "orgWebLink", R"({"url":"https:\/\/org.example/c"})",
            "text:https://org.example/c");
        // A link with plain http is refused like a missing one; the same address with https passes
        // in the row above.
        row("orgWebLink http", "orgWebLink", R"({"url":"http:\/\/org.example/c"})", "none");
        row("orgWebLink number", "orgWebLink", R"({"url":5})", "none");
        // Ids 1 and 4 stay in their order and 5 is left out, being the unlisted server that
        // serversSources() checks as well.
        row("servers", "servers", R"([{"id":1,"name":"de","country":"Germany"},{"id":5},{"id":4}])",
            "servers:1,4");
        // Unusable server answers end in an empty list, never in "none", unlike the device list
        // below.
        row("servers id text", "servers", R"([{"id":"1"}])", "servers:");
        row("servers object", "servers", R"({"items":[]})", "servers:");
        row("servers numbers", "servers", "[1,2]", "servers:");
        row("servers html", "servers", kHtml, "servers:");
        // Devices and sessions.
        row("vpnDevices", "vpnDevices", R"({"slots":3,"items":[{"id":1,"device_id":"a"}]})", "devices:1,3");
        // A fractional slot count is cut, 2.9 to 2, and missing items count as no devices.
        row("vpnDevices slots real", "vpnDevices", R"({"slots":2.9})", "devices:0,2");
        // One device without an id discards the whole answer, not just that entry.
        row("vpnDevices device without id", "vpnDevices", R"({"items":[{"device_id":"a"}]})", "none");
        row("vpnDevices slots text", "vpnDevices", R"({"slots":"3"})", "none");
        row("vpnDevices items object", "vpnDevices", R"({"items":{}})", "none");
        row("revokeVpnDevice", "revokeVpnDevice", R"({"revoked":2})", "n:2");
        // A missing count reads as 0 and 1.7 is cut to 1, while the text "1" is a type error and
        // gives "none".
        row("revokeVpnDevice absent", "revokeVpnDevice", "{}", "n:0");
        row("revokeVpnDevice real", "revokeVpnDevice", R"({"revoked":1.7})", "n:1");
        row("revokeVpnDevice text", "revokeVpnDevice", R"({"revoked":"1"})", "none");
        // The second number falls back to the number of items when "total" is missing: three items
        // give 3. With a "total" of 5 in the next row, 5 is kept although only one item came.
        row("sessions counted", "sessions", R"({"items":[{"current":true},{"current":false},{}]})",
            "sessions:2,3");
        row("sessions total", "sessions", R"({"items":[{}],"total":5})", "sessions:1,5");
        row("sessions items text", "sessions", R"({"items":"x"})", "none");
        row("sessions total text", "sessions", R"({"total":"2"})", "none");
        row("revokeOtherSessions", "revokeOtherSessions", R"({"revoked":3})", "n:3");
        row("revokeOtherSessions html", "revokeOtherSessions", kHtml, "none");
        // Referral and Telegram linking.
        row("referralStats", "referralStats", R"({"total":4,"code":" AB "})", "stats:4,AB");
        row("referralStats total text", "referralStats", R"({"total":"4"})", "none");
        row("referralApply ok", "referralApply", R"({"ok":true,"reason":"applied"})", "ref:1,applied");
        row("referralApply refused", "referralApply", R"({"ok":false,"reason":"own_code"})",
            "ref:0,own_code");
        // An answer that cannot be read is a refusal with the reason "unknown", not an error. The
        // empty body and the HTML page below end the same way.
        row("referralApply empty object", "referralApply", "{}", "ref:0,unknown");
        row("referralApply no body", "referralApply", "", "ref:0,unknown");
        row("referralApply html", "referralApply", kHtml, "ref:0,unknown");
        // A list where text is expected is kept as its compact JSON text here, and likewise for
        // the code in the next row, whereas a list in place of a token is rejected.
        row("referralApply reason list", "referralApply", R"({"ok":true,"reason":["x"]})", R"(ref:1,["x"])");
        row("referralStats code list", "referralStats", R"({"code":["A"]})", R"(stats:0,["A"])");
        row("attachTelegramStart", "attachTelegramStart", R"({"deep_link":"tg:\/\/a","nonce":"n2"})",
            "tg:tg://a,n2");
        row("attachTelegramStart no link", "attachTelegramStart", R"({"nonce":"n2"})", "none");
        row("attachTelegramPoll ok", "attachTelegramPoll", R"({"status":"ok"})", "ok");
        row("attachTelegramPoll conflict", "attachTelegramPoll", R"({"status":"conflict"})", "conflict");
        // Whatever does not state an outcome counts as "pending", so an odd answer does not end
        // the linking.
        row("attachTelegramPoll absent", "attachTelegramPoll", "{}", "pending");
        row("attachTelegramPoll html", "attachTelegramPoll", kHtml, "pending");
        row("detachTelegram", "detachTelegram", "{}", "ok");
        // Parental control.
        row("parentalList", "parentalList", R"({"ok":true,"items":[]})", R"(object:{"items":[],"ok":true})");
        row("parentalList html", "parentalList", kHtml, "none");
        row("parentalList list", "parentalList", "[1]", "none");
        row("parentalSelf", "parentalSelf", R"({"enabled":false})", R"(object:{"enabled":false})");
        row("parentalSelf html", "parentalSelf", kHtml, "none");
        row("parentalSet", "parentalSet", "{}", "ok");
        row("parentalUnlock", "parentalUnlock", "{}", "ok");
        // Household device.
        row("tavrinDevices list", "tavrinDevices", R"([{"device_id":"a"},{"id":"b"},3,"x"])", "tavrins:a,b");
        row("tavrinDevices items", "tavrinDevices", R"({"items":[{"id":"c"}]})", "tavrins:c");
        // When both keys are present "devices" wins and "items" is not merged in, so e does not
        // appear.
        row("tavrinDevices devices first", "tavrinDevices",
            R"({"devices":[{"id":"d"}],"items":[{"id":"e"}]})", "tavrins:d");
        // With neither key the list is empty, but "devices" of the wrong type in the next row is a
        // failure.
        row("tavrinDevices neither", "tavrinDevices", "{}", "tavrins:");
        row("tavrinDevices devices text", "tavrinDevices", R"({"devices":"x"})", "none");
        row("tavrinDevices html", "tavrinDevices", kHtml, "none");
        // A list as id turns into its JSON text, and the odd "online" value does not cost the
        // device its place in the list.
        row("tavrinDevices odd fields", "tavrinDevices", R"([{"device_id":["a"],"online":{}}])",
            R"(tavrins:["a"])");
        row("tavrinGenerateCode", "tavrinGenerateCode", R"({"code":"X1","ttl":30})", "code:X1,30");
        row("tavrinGenerateCode expires text", "tavrinGenerateCode", R"({"expires_in":"x"})", "none");
        row("tavrinCabinetLink", "tavrinCabinetLink", R"({"url":"https:\/\/cab.example"})",
            "text:https://cab.example");
        row("tavrinCabinetLink empty", "tavrinCabinetLink", R"({"url":""})", "none");
        row("tavrinCabinetLink list", "tavrinCabinetLink", R"({"url":[1]})", "none");
        row("revokeTavrin one", "revokeTavrin", R"({"revoked":1})", "ok");
        // Success needs a count above zero. Zero, a missing count and an HTML page all report that
        // nothing was deleted, while a count sent as text gives the general retry message.
        row("revokeTavrin none", "revokeTavrin", R"({"revoked":0})", err("tavrin.deleteNone"));
        row("revokeTavrin absent", "revokeTavrin", "{}", err("tavrin.deleteNone"));
        row("revokeTavrin html", "revokeTavrin", kHtml, err("tavrin.deleteNone"));
        row("revokeTavrin text", "revokeTavrin", R"({"revoked":"2"})", err("acct.failedRetry"));
        row("renameTavrin", "renameTavrin", "{}", "ok");
        // Support, diagnostics and FAQ.
        row("submitSupportTicket", "submitSupportTicket", "{}", "true");
        row("submitDiag", "submitDiag", "", "true");
        // The numeric question 2 becomes the text "2", and an entry without an answer is kept.
        row("faq", "faq", R"([{"q":"Q1","a":"A1"},{"q":2}])", "faq:Q1|2");
        row("faq object", "faq", R"({"q":"Q1"})", "faq:");
        row("faq numbers", "faq", "[1]", "faq:");
        row("faq html", "faq", kHtml, "faq:");
    }

    void answers() {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const EndpointOp& operation = endpointOp(op);
        ApiFixture f;
        // The first character decides how the body is labelled. The empty body of some rows does
        // not begin with "<" and so goes out as JSON.
        LocalReply reply = body.startsWith('<') ? LocalReply::html(body, 200) : LocalReply::json(body);
        f.service.route(operation.method, operation.path, reply);
        QCOMPARE(operation.run(*f.api), expected);
        // An answer that cannot be used must not be mistaken for a lost session, whatever the row.
        QCOMPARE(f.signOuts, 0);
    }

    void signInStoresToken_data() {
        QTest::addColumn<QString>("op");
        // The address expected in the store after signing in, "" where the operation is given
        // none.
        QTest::addColumn<QString>("email");
        QTest::newRow("login") << "login"
                               << "ann@example.org";
        QTest::newRow("register") << "register"
                                  << "ann@example.org";
        QTest::newRow("emailCodeVerify") << "emailCodeVerify"
                                         << "ann@example.org";
        QTest::newRow("loginByCode") << "loginByCode"
                                     << "";
        QTest::newRow("telegramPoll") << "telegramPoll"
                                      << "";
    }

    // Only the e-mail-based sign-ins keep the address; the others store an empty one.
    void signInStoresToken() {
        QFETCH(QString, op);
        QFETCH(QString, email);
        const EndpointOp& operation = endpointOp(op);
        ApiFixture f;
        // An older address is stored first, so an empty one afterwards proves that it was
        // overwritten and not merely never set.
        f.platform.settings.setString(SessionStore::kEmailKey, QStringLiteral("old@example.org"));
        // One answer serves all rows: telegramPoll accepts the token only together with the status
        // "ok", as its rows in answers_data() show.
        f.service.json(operation.method, operation.path,
                       QJsonObject{{"token", "fresh-token"}, {"status", "ok"}});
        operation.run(*f.api);
        QCOMPARE(f.storedToken(), QStringLiteral("fresh-token"));
        // Compared as an optional, so the key has to exist: an empty address is expected, and an
        // absent one would fail.
        QCOMPARE(f.storedEmail(), std::optional<QString>(email));
    }

    // A 401 to a login means wrong credentials, not an expired session. The token already stored
    // has to survive and no sign-out may be reported.
    void failedSignInKeepsSession() {
        ApiFixture f;
        f.service.json("POST", "/api/web/auth/email", QJsonObject{{"detail", "invalid_credentials"}}, 401);
        QCOMPARE(outcome(f.run(f.api->login("ann@example.org", "x"))), err("err.invalidCreds"));
        QCOMPARE(f.storedToken(), ApiFixture::kToken);
        QCOMPARE(f.signOuts, 0);
    }

    void renameVpnDeviceLabel_data() {
        QTest::addColumn<QString>("label");
        // Needed beside sentLabel, because an empty label that is sent and a label that is refused
        // both have "" there.
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("sentLabel");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks collapse") << "  Work \t  laptop  x " << true << "Work laptop x"
                                         << "ok";
        QTest::newRow("empty is sent") << "" << true << ""
                                       << "ok";
        QTest::newRow("32 letters") << QString(32, 'a') << true << QString(32, 'a') << "ok";
        QTest::newRow("33 letters") << QString(33, 'a') << false << "" << err("tavrin.nameTooLong");
        // The limit of 32 applies after blanks are collapsed: 15 + 5 + 16 = 36 characters come in,
        // the five blanks become one, and 15 + 1 + 16 = 32 pass.
        QTest::newRow("32 after collapse") << QString(15, 'a') + "  \t  " + QString(16, 'b') << true
                                           << QString(15, 'a') + " " + QString(16, 'b') << "ok";
    }

    void renameVpnDeviceLabel() {
        QFETCH(QString, label);
        QFETCH(bool, sent);
        QFETCH(QString, sentLabel);
        QFETCH(QString, expected);
        ApiFixture f;
        f.service.json("POST", "/api/web/devices/rename", QJsonObject{});
        QCOMPARE(outcome(f.run(f.api->renameVpnDevice(3, label))), expected);
        // A count of zero shows that a label that is too long is refused before a request is made.
        QCOMPARE(f.service.count("/api/web/devices/rename"), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(f.service.lastJson("/api/web/devices/rename").value("label").toString(), sentLabel);
        }
    }

    // These rules differ from renameVpnDevice: only the outer blanks go, so the double blank
    // inside "Dacha  house" stays, and a label with nothing left is an error instead of being sent
    // empty.
    void renameTavrinLabel_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sentLabel"); // "" when nothing is sent
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed, inner blanks kept") << " Dacha  house "
                                                    << "Dacha  house"
                                                    << "ok";
        QTest::newRow("only blanks") << "   \t"
                                     << "" << err("acct.fieldEmpty");
        QTest::newRow("33 letters") << QString(33, 'x') << "" << err("tavrin.nameTooLong");
        QTest::newRow("32 letters") << QString(32, 'x') << QString(32, 'x') << "ok";
    }

    void renameTavrinLabel() {
        QFETCH(QString, label);
        QFETCH(QString, sentLabel);
        QFETCH(QString, expected);
        ApiFixture f;
        f.service.json("PATCH", "/tavrin/devices/tv-1", QJsonObject{});
        QCOMPARE(outcome(f.run(f.api->renameTavrin("tv-1", label))), expected);
        // An empty label is never sent here, so "" can stand for "no request" without a separate
        // column.
        QCOMPARE(f.service.count("/tavrin/devices/tv-1"), sentLabel.isEmpty() ? 0 : 1);
        if (!sentLabel.isEmpty()) {
            QCOMPARE(f.service.lastJson("/tavrin/devices/tv-1").value("label").toString(), sentLabel);
        }
    }

    // The device id stays one path segment, whatever it holds.
    void renameTavrinEncodesId() {
        ApiFixture f;
        // Left as it is, the "/" would add a path segment and the "?" would start a query. The
        // outcome is ignored, since no reply is routed and only the recorded request matters.
        f.run(f.api->renameTavrin("a/b c?d", "Dacha"));
        // Has to precede constFirst(), which needs a list that is not empty; QCOMPARE leaves the
        // function when it fails.
        QCOMPARE(f.service.allRequests().size(), 1);
        const LocalRequest sent = f.service.allRequests().constFirst();
        QCOMPARE(sent.method, QByteArray("PATCH"));
        // The server records the decoded path: the "?" reached it inside the path, not as a query.
        QCOMPARE(FakeService::belowBase(sent.path), QStringLiteral("/tavrin/devices/a/b c?d"));
        QVERIFY(sent.query.isEmpty());
    }

    // A known error code decides the message whatever the status, as "404 known code" shows. Only
    // then does the status count: a 404 whose body is no JSON object means the service lacks the
    // feature, and the rest give the general retry message.
    void parentalSetErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("403 self") << 403 << QByteArray(R"({"error":"self"})") << err("pc.errSelf");
        QTest::newRow("400 pin_required")
            << 400 << QByteArray(R"({"error":"pin_required"})") << err("pc.errPin");
        QTest::newRow("400 bad_pin") << 400 << QByteArray(R"({"error":"bad_pin"})") << err("pc.errPinFormat");
        QTest::newRow("400 bad_time") << 400 << QByteArray(R"({"error":"bad_time"})") << err("pc.errTime");
        QTest::newRow("403 controlled_device")
            << 403 << QByteArray(R"({"error":"controlled_device"})") << err("pc.errControlled");
        QTest::newRow("404 known code") << 404 << QByteArray(R"({"error":"self"})") << err("pc.errSelf");
        QTest::newRow("404 html") << 404 << kHtml << err("acct.devRenameUnsupported");
        // The object shows that the service did understand the call, so an unknown code is an
        // ordinary failure and not a missing feature.
        QTest::newRow("404 json unknown")
            << 404 << QByteArray(R"({"error":"gone"})") << err("acct.failedRetry");
        // The list does contain "self", but a code is read only from the "error" key of an object.
        QTest::newRow("404 json list")
            << 404 << QByteArray(R"(["self"])") << err("acct.devRenameUnsupported");
        QTest::newRow("400 error list")
            << 400 << QByteArray(R"({"error":["self"]})") << err("acct.failedRetry");
        QTest::newRow("500 html") << 500 << kHtml << err("acct.failedRetry");
    }

    void parentalSetErrors() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiFixture f;
        f.service.route("POST", "/api/web/parental/set",
                        body.startsWith('<') ? LocalReply::html(body, status)
                                             : LocalReply::json(body, status));
        QCOMPARE(outcome(f.run(f.api->parentalSet(9, QJsonObject{{"enabled", true}, {"id", 1}}))), expected);
        // The device id replaces any "id" of the settings.
        QCOMPARE(f.service.lastJson("/api/web/parental/set").value("id").toInt(), 9);
    }

    // The same code can mean something else here: "bad_pin" is a wrong PIN, while parentalSet
    // reports a badly formed one. "self" is known to parentalSet but not to this operation.
    void parentalUnlockErrors_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("too_many") << QByteArray(R"({"error":"too_many"})") << err("pc.errTooMany");
        QTest::newRow("bad_pin") << QByteArray(R"({"error":"bad_pin"})") << err("pc.errPinWrong");
        QTest::newRow("other") << QByteArray(R"({"error":"self"})") << err("acct.failedRetry");
        // Valid JSON, but a bare string, so there is no "error" key to read the code from.
        QTest::newRow("no object") << QByteArray(R"("bad_pin")") << err("acct.failedRetry");
    }

    void parentalUnlockErrors() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ApiFixture f;
        f.service.route("POST", "/api/web/parental/unlock", LocalReply::json(body, 403));
        QCOMPARE(outcome(f.run(f.api->parentalUnlock("4321"))), expected);
    }

    void serversSources_data() {
        QTest::addColumn<QByteArray>("me");    // "" for a failing "/api/web/me"
        QTest::addColumn<bool>("giveAccount"); // hand the account in instead of fetching it
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("listRequests");
        // Id 0 is a valid server and is kept, 5 is the unlisted one, so "0,2" is expected from
        // this account.
        const QByteArray withServers = R"({"servers":[{"id":0},{"id":5},{"id":2}]})";
        QTest::newRow("given account") << withServers << true << "0,2" << 0;
        QTest::newRow("fetched account") << withServers << false << "0,2" << 0;
        // An account without servers and a failing account request both lead to the separate list,
        // where 5 is dropped again and "1,3" remains.
        QTest::newRow("account without servers") << QByteArray("{}") << false << "1,3" << 1;
        QTest::newRow("account fails") << QByteArray() << false << "1,3" << 1;
    }

    // The unlisted server never appears, whichever source the list came from.
    void serversSources() {
        QFETCH(QByteArray, me);
        QFETCH(bool, giveAccount);
        QFETCH(QString, expected);
        QFETCH(int, listRequests);
        ApiFixture f;
        f.service.route("GET", "/api/web/me",
                        me.isEmpty() ? LocalReply::json("{}", 500) : LocalReply::json(me));
        f.service.route("GET", "/servers", LocalReply::json(R"([{"id":5},{"id":1},{"id":3}])"));
        // Left empty, it makes servers() fetch the account itself, which the last check counts as
        // one request.
        std::optional<Account> account;
        if (giveAccount) {
            account = Account::fromJson(QJsonDocument::fromJson(me).object());
        }
        const QList<ServerItem> items = f.run(f.api->servers(account));
        QStringList ids;
        for (const ServerItem& s : items) {
            ids.append(QString::number(s.id));
        }
        QCOMPARE(ids.join(','), expected);
        // The separate list is asked for only when the account gave no servers; otherwise the
        // count must be 0.
        QCOMPARE(f.service.count("/servers"), listRequests);
        QCOMPARE(f.service.count("/api/web/me"), giveAccount ? 0 : 1);
    }

    void updateProfileFields_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("password");
        QTest::addColumn<std::optional<QString>>("phone");
        QTest::addColumn<QString>("body"); // "" when nothing is sent
        const std::optional<QString> none;
        QTest::newRow("nothing") << none << none << none << "";
        // An empty password is treated as no change, and with nothing else to change no request is
        // made.
        QTest::newRow("empty password only") << none << std::optional<QString>("") << none << "";
        // Empty values are not all alike: the empty password is left out of the body, while the
        // empty phone is sent as "".
        QTest::newRow("name and empty phone") << std::optional<QString>("Ann") << std::optional<QString>("")
                                              << std::optional<QString>("") << R"({"name":"Ann","phone":""})";
        QTest::newRow("password") << none << std::optional<QString>("s3cret-pass") << none
                                  << R"({"password":"s3cret-pass"})";
    }

    void updateProfileFields() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, password);
        QFETCH(std::optional<QString>, phone);
        QFETCH(QString, body);
        ApiFixture f;
        f.service.json("PATCH", "/api/web/me", QJsonObject{});
        // "ok" is expected in each row, including those where no request is sent.
        QCOMPARE(outcome(f.run(f.api->updateProfile({name, password, phone}))), QStringLiteral("ok"));
        QCOMPARE(f.service.count("/api/web/me"), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty()) {
            QCOMPARE(QJsonDocument(f.service.lastJson("/api/web/me")),
                     QJsonDocument::fromJson(body.toUtf8()));
        }
    }

    // The linking poll reads each answer afresh: pending until the bot reports the outcome.
    void attachTelegramPollInTurn() {
        ApiFixture f;
        // The three replies are handed out in turn. The 502 in the middle must read as "pending",
        // so that a passing server error does not end the linking before the conflict is reported.
        f.service.script("POST", "/api/web/auth/attach-telegram/poll",
                         {LocalReply::json(R"({"status":"pending"})"), LocalReply::json("{}", 502),
                          LocalReply::json(R"({"status":"conflict"})")});
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            seen.append(f.run(f.api->attachTelegramPoll("n1")));
        }
        QCOMPARE(seen, (QStringList{"pending", "pending", "conflict"}));
    }

    void supportTicketWithoutVersion() {
        ApiFixture f;
        f.service.json("POST", "/api/web/support", QJsonObject{});
        QVERIFY(f.run(f.api->submitSupportTicket("Help", std::nullopt)));
        const QJsonObject sent = f.service.lastJson("/api/web/support");
        // The key must be sent with null and not left out. For a missing key value() gives an
        // undefined value, which is not null.
        QVERIFY(sent.contains("app_version"));
        QVERIFY(sent.value("app_version").isNull());
    }

    // Runs last: something was logged above (the unreadable answers), and none of it carries a
    // token, a password or a PIN.
    void noSecretInLogs() {
        QVERIFY(!gLog.isEmpty());
        for (const QString& line : std::as_const(gLog)) {
            // The tokens, passwords and PIN used by the tests above. The search is for these
            // literal texts, so a new secret value in a table is covered only once it is added
            // here.
            for (const QString& secret : {ApiFixture::kToken, QStringLiteral("T1"),
                                          QStringLiteral("fresh-token"), QStringLiteral("pass-w0rd-secret"),
                                          QStringLiteral("s3cret-pass"), QStringLiteral("4321")}) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }

    // Passing nullptr brings back Qt's default handler, so later messages no longer go to gLog.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
};

// The include below this line is needed because the Q_OBJECT class is defined in a .cpp file: its
// generated code has to be compiled here, after the class.
MIRVALO_TEST_GUILESS_MAIN(TestEndpointAnswers)
#include "test_endpoint_answers.moc"
