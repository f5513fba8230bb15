// What a compromised mirror or a hostile network can send the engine: the ids stay out of the logs,
// the elevated core never gets an open listener, log files or foreign rule files, and parental rules
// are never silently lifted.
#include "support/test_main.h"
#include "test_windows_world.h"

#include "diag/redact.h"
#include "i18n/mstrings.h"

#include <QtTest>
#include <nlohmann/json.hpp>

using namespace mirvalo;
using test::WindowsWorld;

// Each test builds its own WindowsWorld, sets the answer for /api/conf/xray, connects, and then
// reads the status, the engine log and what the recorded core was given. The route and the
// parental settings have to be in place before connect(), because the configuration is fetched and
// judged inside it. The status is compared straight after connect(), with no waiting.
class TestWindowsSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedConfigurationLeavesNoIdInTheLogs_data() {
        QTest::addColumn<int>("fault"); // 0: an error status, 1: the connection dropped, 2: hanging
        QTest::addColumn<QString>("line");
        // The expected lines name the kind of failure and, for the 500, the answer's body. They do
        // not contain the request's URL, whose query carries the uid.
        QTest::newRow("server error")
            << 0 << QStringLiteral(R"(connect EXC: HTTP 500 badResponse: {"detail":"boom"})");
        QTest::newRow("connection dropped") << 1 << QStringLiteral("connect EXC: connectionError");
        QTest::newRow("no answer") << 2 << QStringLiteral("connect EXC: receiveTimeout");
    }
    void refusedConfigurationLeavesNoIdInTheLogs() {
        QFETCH(int, fault);
        QFETCH(QString, line);
        WindowsWorld w;
        // The hanging row ends when this timeout expires, so a short one keeps the row quick.
        w.tp.timing.apiReceiveTimeout = 200ms;
        const QString path = QStringLiteral("/api/conf/xray");
        if (fault == 0)
            w.service.route("GET", path, LocalReply::json(R"({"detail":"boom"})", 500));
        else
            w.service.route(
                "GET", path,
                LocalReply::faulty(fault == 1 ? LocalReply::Fault::Drop : LocalReply::Fault::Hang));
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QVERIFY2(w.engineLog().contains(line), qPrintable(w.engineLog().join(QLatin1Char('\n'))));

        // The ids are read from this world after the failed connect, so the search below looks for
        // the very values the request used.
        const QString uid = *w.vpn().uid();
        const QString device = w.deviceId->get();
        // The request did carry them.
        QVERIFY(w.service.last(path)->query.queryItemValue(QStringLiteral("uid")) == uid);
        // Checking line by line makes a failure print the offending line. The separate look for
        // "uid=" also catches a logged query string whose value was masked or altered.
        for (const QString& text : w.engineLog() + w.diagLines) {
            QVERIFY2(!text.contains(uid) && !text.contains(device), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("uid=")), qPrintable(text));
        }
    }

    // The answer mixes what must go (log file paths, an ext: rule file, an open listener) with
    // what must stay. The connect has to succeed, so the configuration is cleaned and used, not
    // refused.
    void unsafeConfigurationReachesTheCoreWithoutIt() {
        WindowsWorld w;
        w.service.route(
            "GET", QStringLiteral("/api/conf/xray"),
            LocalReply::text(
                R"({"log":{"loglevel":"warning","access":"C:\\Windows\\System32\\wbem\\x.dll","error":"../e.log"},)"
                R"("dns":{"servers":[{"address":"1.1.1.1","domains":["ext:../../../Users/u/x.dat:a","geosite:ru"]}]},)"
                R"("outbounds":[{"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"localhost","port":443}]}},)"
                R"({"tag":"direct","protocol":"freedom"},{"tag":"block","protocol":"blackhole"}],)"
                R"("inbounds":[{"tag":"socks","listen":"0.0.0.0","port":10808,"protocol":"socks"},)"
                R"({"tag":"http","port":8080,"protocol":"http"}]})"));
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        const auto core = nlohmann::json::parse(w.core.lastConfig.toStdString());
        for (const auto& inbound : core["inbounds"])
            QCOMPARE(QString::fromStdString(inbound["listen"].get<std::string>()),
                     QStringLiteral("127.0.0.1"));
        // The two file keys must be gone, while loglevel keeps its "warning". That shows the log
        // section is filtered key by key and not dropped whole.
        QVERIFY(!core["log"].contains("access"));
        QVERIFY(!core["log"].contains("error"));
        QCOMPARE(QString::fromStdString(core["log"]["loglevel"].get<std::string>()),
                 QStringLiteral("warning"));
        // The search covers the whole text, so a foreign rule file may not survive in any section.
        // geosite:ru stood in the same domains list and must remain, so one entry is removed and
        // not the list.
        QVERIFY(!w.core.lastConfig.contains(QLatin1String("ext:")));
        QVERIFY(w.core.lastConfig.contains(QLatin1String("geosite:ru")));
    }

    // What the client cannot decode it cannot check: it never reaches the core, whatever the
    // parental setting, and the log says why.
    void undecodableConfigurationNeverReachesTheCore_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parental");
        QTest::addColumn<QString>("reason");
        // An open listener in each: were it passed on, the core would proxy the LAN.
        const QByteArray open = R"("inbounds":[{"listen":"0.0.0.0","port":10808,"protocol":"socks"}])";
        QTest::newRow("a lone surrogate the core's reader takes")
            << QByteArray(R"({"s":"\ud800",)" + open + "}") << false
            << QStringLiteral("configuration is not JSON");
        // The comment holds a single quote mark. A depth count that did not know comments would
        // take it for the start of a string and miss the 20000 brackets behind it, far past the
        // limit of 64.
        QTest::newRow("nested too deeply behind a comment")
            << QByteArray("{" + open + ",\"a\":/* \" */ " + QByteArray(20000, '[') + QByteArray(20000, ']') +
                          "}")
            << false << QStringLiteral("configuration nested deeper than 64 levels");
        // The closing brace is missing. This row has parental control on and must still end in the
        // same error as the others.
        QTest::newRow("cut off") << QByteArray("{" + open) << true
                                 << QStringLiteral("configuration is not JSON");
    }
    void undecodableConfigurationNeverReachesTheCore() {
        QFETCH(QByteArray, body);
        QFETCH(bool, parental);
        QFETCH(QString, reason);
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(body));
        if (parental)
            w.parental->applyServer(QJsonObject{{"ok", true}, {"enabled", true}});
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        // The text is vpn.noConfig with parental control on as well. vpn.parentalConfig belongs to
        // a configuration that decodes but whose rules cannot be rewritten, as in
        // parentalRulesAreNeverLifted.
        QCOMPARE(w.vpn().errorText(), mt(QStringLiteral("vpn.noConfig")));
        QVERIFY(!w.core.calls.contains(QStringLiteral("start")));
        const QString log = w.engineLog().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("_rewriteRouting EXC: ") + reason), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("conf: конфигурацию не разобрать — ядру не отдаю")),
                 qPrintable(log));
    }

    // Without the client's rules the parental ones would be lifted: the connect fails instead.
    void parentalRulesAreNeverLifted_data() {
        // Both bodies are valid JSON, so they pass decoding. They fail later, where the rules
        // would be written into routing, because it is an array or a number instead of an object.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("routing of another shape") << QByteArray(R"({"routing":[],"outbounds":[]})");
        QTest::newRow("routing a number") << QByteArray(R"({"routing":7})");
    }
    void parentalRulesAreNeverLifted() {
        QFETCH(QByteArray, body);
        WindowsWorld w;
        w.service.route("GET", QStringLiteral("/api/conf/xray"), LocalReply::text(body));
        w.parental->applyServer(QJsonObject{{"ok", true}, {"enabled", true}});
        // Confirms that the server's answer took effect, so the refusal below is really tested
        // with parental control on.
        QVERIFY(w.parental->enabled());
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::error);
        QCOMPARE(w.vpn().errorText(), mt(QStringLiteral("vpn.parentalConfig")));
        QVERIFY(!w.core.calls.contains(QStringLiteral("start")));
        QVERIFY(w.engineLog().contains(
            QStringLiteral("conf: правила не переписаны, а родительский контроль включён — не подключаю")));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWindowsSafety)
#include "test_windows_safety.moc"
