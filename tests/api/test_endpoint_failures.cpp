// Every operation against the failures a service can give: error statuses with and without the
// service's own JSON, HTML pages, a dropped connection and a service that never answers.
#include "endpoint_ops.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"

#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// One row of the failure table. failureValues runs each row against every operation, and
// expectedFailure reads the same row to work out the result, so the fields must agree with the
// reply they describe.
struct Failure {
    QString name;
    LocalReply reply;
    QString msg; // what failureMessage makes of it
    // False for the dropped and silent rows. Their reply still has a status field, but no client
    // ever receives it, so checks on the status look at this flag too.
    bool hasResponse = true;
    // Decides the cases where an operation reads the body whatever the status: an HTML 404 and a
    // 404 with a JSON object lead to different results.
    bool jsonObject = false; // the body is a JSON object
};

// The list is rebuilt on each call and its rows are found by position, so the order must be the
// same from call to call.
QList<Failure> failures() {
    const auto json = [](const char* body, int status) { return LocalReply::json(body, status); };
    const auto html = [](int status) {
        return LocalReply::html("<html><body>Bad gateway</body></html>", status);
    };
    // A detail in the JSON picks the message and an unknown one is quoted: the list ["x",1]
    // appears as compact JSON in err.unknown. Without a detail, 401 means wrong credentials and
    // the other statuses here count as no connection.
    return {
        {"401 invalid_credentials", json(R"({"detail":"invalid_credentials"})", 401), mt("err.invalidCreds"),
         true, true},
        {"401 html", html(401), mt("err.invalidCreds"), true, false},
        {"403 unknown detail", json(R"({"detail":"forbidden"})", 403),
         mt("err.unknown", {{"code", "forbidden"}}), true, true},
        {"404 html", html(404), mt("shell.noConnection"), true, false},
        {"404 json without detail", json(R"({"error":"nope"})", 404), mt("shell.noConnection"), true, true},
        {"409 email_exists", json(R"({"detail":"email_exists"})", 409), mt("err.emailExists"), true, true},
        {"500 html", html(500), mt("shell.noConnection"), true, false},
        {"500 detail list", json(R"({"detail":["x",1]})", 500), mt("err.unknown", {{"code", R"(["x",1])"}}),
         true, true},
        {"dropped", LocalReply::faulty(LocalReply::Fault::Drop), mt("shell.noConnection"), false, false},
        {"no answer", LocalReply::faulty(LocalReply::Fault::Hang), mt("shell.slowConnection"), false, false},
    };
}

// The failure value of each operation.
QString expectedFailure(const QString& op, const Failure& f) {
    // These operations hide the cause: a 401, a 500 and a dropped connection all give "none".
    static const QStringList none{"telegramStart",
                                  "telegramPoll",
                                  "resendActivation",
                                  "loginCodeGenerate",
                                  "me",
                                  "orgWebLink",
                                  "vpnDevices",
                                  "revokeVpnDevice",
                                  "sessions",
                                  "revokeOtherSessions",
                                  "referralStats",
                                  "attachTelegramStart",
                                  "parentalSelf",
                                  "tavrinDevices",
                                  "tavrinGenerateCode",
                                  "tavrinCabinetLink"};
    static const QStringList msg{"login",           "register",        "emailCodeSend",
                                 "emailCodeVerify", "loginByCode",     "updateProfile",
                                 "detachTelegram",  "emailVerifySend", "emailVerifyConfirm"};
    const QString retry = errText(mt("acct.failedRetry"));
    const int status = f.reply.status;
    if (none.contains(op)) {
        return "none";
    }
    if (msg.contains(op)) {
        return errText(f.msg);
    }
    if (op == "servers") {
        return "servers:";
    }
    if (op == "faq") {
        return "faq:";
    }
    if (op == "ackDeviceNotice") {
        return "done";
    }
    if (op == "submitSupportTicket" || op == "submitDiag") {
        return "false";
    }
    if (op == "attachTelegramPoll") {
        return "pending";
    }
    if (op == "referralApply") {
        // Only whether an answer arrived matters here, not its status or detail.
        return f.hasResponse ? "ref:0,unknown" : "ref:0,network";
    }
    if (op == "parentalList") {
        // The object is handed on even from an error status: a 401 with
        // {"detail":"invalid_credentials"} gives "object:" plus that text, while an HTML 401 gives
        // "none".
        return f.jsonObject ? "object:" + QString::fromUtf8(f.reply.body) : "none";
    }
    if (op == "parentalSet" || op == "renameVpnDevice") {
        // A 404 means that the service lacks the function only when its body is not a JSON object.
        // "404 html" gives the unsupported text, "404 json without detail" the retry text.
        return f.hasResponse && status == 404 && !f.jsonObject ? errText(mt("acct.devRenameUnsupported"))
                                                               : retry;
    }
    if (op == "renameTavrin") {
        // Unlike the case above, the body plays no part: both 404 rows give the unsupported text.
        return f.hasResponse && status == 404 ? errText(mt("tavrin.renameUnsupported")) : retry;
    }
    if (op == "parentalUnlock" || op == "revokeTavrin") {
        return retry;
    }
    // qFatal ends the process, so an operation added to endpointOps() without a value here stops
    // the run instead of passing unnoticed. It also never returns, which is why no return follows.
    qFatal("no failure value for %s", qPrintable(op));
}

QStringList gLog;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    gLog.append(message);
}

} // namespace

class TestEndpointFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qInstallMessageHandler(capture); }

    void failureValues_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("index");
        const QList<Failure> all = failures();
        for (const EndpointOp& op : endpointOps()) {
            for (int i = 0; i < all.size(); ++i) {
                // The row carries the position in failures(), not the Failure itself, and
                // failureValues looks it up again.
                QTest::addRow("%s / %s", qPrintable(op.name), qPrintable(all[i].name)) << op.name << i;
            }
        }
    }

    // Each operation ends in its own failure value; a 401 outside the sign-in paths also ends the
    // session, a 401 of a sign-in path does not.
    void failureValues() {
        QFETCH(QString, op);
        QFETCH(int, index);
        // Taken as a copy: the list is a temporary that is gone after this statement, so a
        // reference into it would dangle.
        const Failure failure = failures().at(index);
        const EndpointOp& operation = endpointOp(op);
        ApiFixture f;
        if (!failure.hasResponse) {
            // Keeps the silent rows short. It has to be set before the operation runs.
            f.platform.timing.apiReceiveTimeout = 60ms;
        }
        f.service.route(operation.method, operation.path, failure.reply);

        QCOMPARE(operation.run(*f.api), expectedFailure(op, failure));
        // The status counts only if an answer was really received, hence the hasResponse check
        // beside it.
        const bool signOut = failure.reply.status == 401 && failure.hasResponse &&
                             !operation.path.startsWith("/api/web/auth/");
        QCOMPARE(f.signOuts, signOut ? 1 : 0);
        // At least one, since a failed request may be sent again to another base. Without this
        // check an operation that never reached its route could still pass with a value such as
        // "none".
        QVERIFY(f.service.count(operation.path) >= 1);
    }

    // Runs last: nothing that the operations above logged carries a token, a password or a PIN.
    void noSecretInLogs() {
        // Qt Test runs the slots in the order of their declaration, so gLog holds the messages of
        // all rows by now. Moved further up, this slot would have nothing to search.
        for (const QString& line : std::as_const(gLog)) {
            for (const QString& secret : {ApiFixture::kToken, QStringLiteral("pass-w0rd-secret"),
                                          QStringLiteral("new-pass-secret"), QStringLiteral("4321")}) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }

    // Gives Qt its default handler back, so that messages after the tests no longer go to gLog.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
};

MIRVALO_TEST_GUILESS_MAIN(TestEndpointFailures)
#include "test_endpoint_failures.moc"
