/*
 * Checks how the client rewrites the JSON configuration it hands to the core: routing rules, DNS
 * and sniffing go in, listen addresses, log files and rule-file references are narrowed, and
 * server names are replaced with IPv4 addresses. Most tests are tables: a slot ending in `_data`
 * fills rows, and the slot of the same name runs once per row. A Fixture joins a local fake HTTP
 * service, in-memory lookups and the real controllers to one CoreConfig, and collects its log
 * lines for comparison. Expected results are compared as text, so key order and number spelling
 * count as much as values. One test passes the result to an external Python reader and needs
 * python3 on PATH.
 */
#include "engine/core_config.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_rules.h"
#include "support/fake_service.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace mirvalo;

namespace {

// Answers lookups from a table; unknown names are not found.
class FakeResolver final : public HostResolver {
public:
    // Records the name before answering, so a test can check which names were looked up, in what
    // order and how often. The timeout argument is ignored; a timed-out lookup is imitated by a
    // table entry that carries an error text.
    QCoro::Task<ResolveResult> resolveIPv4(QString host, Ms) override {
        asked.append(host);
        // Two outcomes without an address must stay apart: a name missing from the table gives an
        // error, while a stored `ResolveResult{}` is a lookup that succeeded and found no IPv4.
        co_return answers.value(host, ResolveResult{{}, QString::fromUtf8("host not found")});
    }
    // Keyed by the exact host text; tests fill it before the call under test.
    QHash<QString, ResolveResult> answers;
    // Repeats are kept, so a name asked twice shows up twice.
    QStringList asked;
};

// The rewriting units with default routing preferences (smart, nothing chosen), parental control
// off, the fallback entries on loopback and "localhost" as the entry host.
struct Fixture {
    // Members are destroyed in reverse order, so `config`, declared last, goes before the
    // controllers, the resolver and the log it was built on. Keep it last when adding members.
    test::FakeService service;
    test::TestPlatform tp;
    std::unique_ptr<ApiDirectory> api;
    std::unique_ptr<RoutingController> routing;
    std::unique_ptr<ParentalController> parental;
    std::unique_ptr<EntryDirectory> entries;
    FakeResolver resolver;
    // Receives each line CoreConfig logs, in order; tests compare wording and sequence exactly.
    QStringList log;
    std::unique_ptr<CoreConfig> config;

    // Builds from the bottom up: endpoints and timing are set before ApiDirectory is made from
    // them, and the controllers exist before CoreConfig is given references to them. The log
    // callback holds `this`, so a Fixture must stay where it was constructed.
    Fixture() {
        tp.endpoints = service.endpoints();
        tp.timing.entryFetchTimeout = 5s;
        service.route("GET", QStringLiteral("/api/entries"),
                      LocalReply::json(R"({"entries":[{"ip":"10.0.0.1"},{"ip":"10.0.0.2"}]})"));
        api = std::make_unique<ApiDirectory>(tp.endpoints, tp.clock, tp.timing);
        routing = std::make_unique<RoutingController>(tp.settings);
        parental = std::make_unique<ParentalController>(tp.settings, tp.clock, tp.timing);
        entries = std::make_unique<EntryDirectory>(tp.platform(), *api);
        config = std::make_unique<CoreConfig>(tp.platform(), *routing, *parental, *entries, resolver,
                                              [this](const QString& line) { log.append(line); });
    }
};

// The list expected for the default preferences, in the exact order and spelling of the output. In
// a raw string `\\.` stays two backslashes, which is how JSON writes the single backslash of the
// regular expression.
const QString kRules = QStringLiteral(
    R"([{"type":"field","ip":["geoip:private"],"outboundTag":"direct"},)"
    R"({"type":"field","domain":["domain:mos.ru","domain:emias.info","regexp:^([a-z0-9-]+\\.)*mosmetro\\.ru$"],)"
    R"("outboundTag":"direct"},)"
    R"({"type":"field","domain":["geosite:category-ads-all"],"outboundTag":"block"},)"
    R"({"type":"field","domain":["geosite:category-ru"],"outboundTag":"direct"},)"
    R"({"type":"field","ip":["geoip:ru"],"outboundTag":"direct"}])");
// Expected when the input has no "dns" map. An existing map, even an empty one, is kept, which is
// why many inputs carry `"dns":{}` to leave this block out of the comparison.
const QString kDns = QStringLiteral(R"({"servers":["1.1.1.1","8.8.8.8"],"queryStrategy":"UseIPv4"})");
// Expected in place of whatever "sniffing" the socks inbound had, not merged with it.
const QString kSniff =
    QStringLiteral(R"({"enabled":true,"destOverride":["http","tls","quic"],"routeOnly":false})");

// Fills the placeholders of an expected output. Matching is case-sensitive, so the key "dns" is
// left alone while DNS is replaced. The replacements run one after another over the grown text, so
// an inserted block must not contain a later placeholder.
QString expand(QString text) {
    return text.replace(QLatin1String("RULES"), kRules)
        .replace(QLatin1String("DNS"), kDns)
        .replace(QLatin1String("SNIFF"), kSniff);
}

// `levels` openings followed by as many closings.
QString nested(int levels, const char* open, const char* close) {
    // An empty `close` leaves the openings unclosed, which the comment rows use. With `{"k":` as
    // the opening, the innermost map has no value, so the text is not valid JSON unless the caller
    // mends it.
    return QString::fromLatin1(open).repeated(levels) + QString::fromLatin1(close).repeated(levels);
}

// A configuration of exactly `bytes` UTF-8 bytes.
QString paddedTo(int bytes) {
    // The frame is 19 characters long and the filling goes in just before the closing quote, at
    // index 17. `paddedTo(100)` therefore inserts 81 letters. Everything is ASCII, so characters
    // and UTF-8 bytes are the same number; sizes under 19 cannot be reached.
    const QString frame = QStringLiteral(R"({"dns":{},"pad":""})");
    return QString(frame).insert(frame.size() - 2, QString(bytes - int(frame.size()), QLatin1Char('x')));
}

// Puts all addresses into the "vnext" list of a single proxy outbound, in the compact form the
// encoder writes, so the same helper builds inputs and expected outputs. Addresses are inserted
// without escaping: a caller who wants a control character must pass its JSON escape.
QString servers(const QStringList& addresses) {
    QStringList items;
    for (const QString& a : addresses) {
        items << QStringLiteral(R"({"address":"%1","port":443})").arg(a);
    }
    return QStringLiteral(R"({"outbounds":[{"tag":"proxy","protocol":"vless","settings":{"vnext":[%1]}},)"
                          R"({"tag":"direct","protocol":"freedom"}]})")
        .arg(items.join(QLatin1Char(',')));
}

// Python's own JSON reader over `text`: it refuses invalid UTF-8 and repeated keys, checks the shape of
// every routing rule and writes the document back compactly in its own order. Empty with the reason in
// `why` when it refused.
QString readByPython(const QString& text, QString* why) {
    // The pairs hook sees the keys before they become a dict, which would silently keep the last
    // of two equal ones. The separators and `ensure_ascii=False` give compact UTF-8, so the result
    // can be compared with the client's own text directly.
    static const char* kReader = R"(import json, sys
def once(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a key repeated")
    return dict(pairs)
doc = json.loads(sys.stdin.buffer.read().decode("utf-8", "strict"), object_pairs_hook=once)
for rule in doc["routing"]["rules"]:
    keys = list(rule)
    if keys[0] != "type" or keys[-1] != "outboundTag" or rule["type"] != "field":
        raise ValueError("rule out of shape: %r" % rule)
    for matcher in ("domain", "ip"):
        if matcher in rule and not all(isinstance(v, str) for v in rule[matcher]):
            raise ValueError("matcher not a list of texts: %r" % rule)
sys.stdout.buffer.write(json.dumps(doc, ensure_ascii=False, separators=(",", ":")).encode("utf-8"))
)";
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A missing interpreter gives an empty result with a reason, and the calling test then fails;
    // it is not skipped.
    if (python.isEmpty()) {
        *why = QStringLiteral("python3 is not on PATH");
        return {};
    }
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(kReader)});
    process.write(text.toUtf8());
    // The reader consumes its input up to the end, so the channel must be closed; otherwise Python
    // would keep waiting and the call would run into the 60 second limit.
    process.closeWriteChannel();
    // Not finishing in time and a non-zero exit are treated alike. An uncaught exception in the
    // script ends Python with a non-zero code and its traceback on standard error, which becomes
    // the reason.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *why = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Holds no state of its own: what a test needs is local to its slot, so rows and tests do not
// influence each other. The class is declared in a .cpp file, so the generated .moc must be
// included at the end for Q_OBJECT to work.
class TestCoreConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an input, an adapter name and the text expected back. Keys already present
    // keep their place and new ones are appended, so the expected texts also fix the order in
    // which the steps add things.
    void rewriteRouting_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("iface");
        QTest::addColumn<QString>("output"); // "SAME": the input unchanged, "NONE": refused
        // The fullest case: "block" and "direct" join the outbounds, then "routing" is appended,
        // then "dns". The "log" map has no file entries and passes through.
        QTest::newRow("no routing, no dns")
            << QStringLiteral(
                   R"({"log":{"loglevel":"warning"},"outbounds":[{"tag":"proxy","protocol":"vless"}]})")
            << QString()
            << QStringLiteral(
                   R"({"log":{"loglevel":"warning"},"outbounds":[{"tag":"proxy","protocol":"vless"},)"
                   R"({"tag":"block","protocol":"blackhole"},{"tag":"direct","protocol":"freedom"}],)"
                   R"("routing":{"domainStrategy":"IPIfNonMatch","rules":RULES},"dns":DNS})");
        // The service's own rule list is replaced as a whole, and "AsIs" gives way to
        // "IPIfNonMatch" at its old position. Unrelated keys such as "balancers" stay.
        QTest::newRow("routing keeps its other keys, empty dns map kept")
            << QStringLiteral(
                   R"({"routing":{"balancers":[],"rules":[{"x":1}],"domainStrategy":"AsIs"},"dns":{}})")
            << QString()
            << QStringLiteral(
                   R"({"routing":{"balancers":[],"rules":RULES,"domainStrategy":"IPIfNonMatch"},"dns":{}})");
        // A "dns" that is a text counts as none and is overwritten, and a null "routing" is
        // treated as absent. Both keys keep the places they had.
        QTest::newRow("dns not a map, routing null")
            << QStringLiteral(R"({"dns":"1.1.1.1","routing":null})") << QString()
            << QStringLiteral(R"({"dns":DNS,"routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        // Port 10809 is not the usual number, so the protocol alone identifies this inbound. UDP
        // is switched on, but the service's "password" authentication is kept. The "api" inbound
        // beside it gains only the loopback address.
        QTest::newRow("socks inbound by protocol")
            << QStringLiteral(
                   R"({"dns":{},"inbounds":[{"tag":"api","port":10085,"protocol":"dokodemo-door"},)"
                   R"({"listen":"127.0.0.1","port":10809,"protocol":"socks","settings":{"auth":"password","udp":false}}]})")
            << QString()
            << QStringLiteral(
                   R"({"dns":{},"inbounds":[{"tag":"api","port":10085,"protocol":"dokodemo-door","listen":"127.0.0.1"},)"
                   R"({"listen":"127.0.0.1","port":10809,"protocol":"socks","settings":{"auth":"password","udp":true},)"
                   R"("sniffing":SNIFF}],"routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        // Here the number 10808 identifies the inbound although its protocol is "mixed". With no
        // settings present, "noauth" is filled in. "listen" comes last in the expected text
        // because it is added after the socks changes.
        QTest::newRow("socks inbound by port number")
            << QStringLiteral(
                   R"({"dns":{},"inbounds":[{"port":10808,"protocol":"mixed","sniffing":{"enabled":false}}]})")
            << QString()
            << QStringLiteral(R"({"dns":{},"inbounds":[{"port":10808,"protocol":"mixed","sniffing":SNIFF,)"
                              R"("settings":{"udp":true,"auth":"noauth"},"listen":"127.0.0.1"}],)"
                              R"("routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        // The text "10808" does not match the number, so no settings or sniffing are added; the
        // loopback address still is.
        QTest::newRow("port as text is not the socks port")
            << QStringLiteral(R"({"dns":{},"inbounds":[{"port":"10808","protocol":"http"}]})") << QString()
            << QStringLiteral(
                   R"({"dns":{},"inbounds":[{"port":"10808","protocol":"http","listen":"127.0.0.1"}],)"
                   R"("routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        // The interface joins an existing "streamSettings" beside "network" and creates the map
        // where there is none. A blackhole sends nothing out and is left alone, and a list item
        // that is not a map passes through.
        QTest::newRow("binding to the adapter spares blackhole")
            << QStringLiteral(
                   R"({"dns":{},"outbounds":[{"protocol":"vless","streamSettings":{"network":"tcp"}},)"
                   R"({"protocol":"freedom","tag":"direct"},{"protocol":"blackhole","tag":"block"},"junk"]})")
            << QStringLiteral("Ethernet 2")
            << QStringLiteral(
                   R"({"dns":{},"outbounds":[{"protocol":"vless","streamSettings":{"network":"tcp","sockopt":{"interface":"Ethernet 2"}}},)"
                   R"({"protocol":"freedom","tag":"direct","streamSettings":{"sockopt":{"interface":"Ethernet 2"}}},)"
                   R"({"protocol":"blackhole","tag":"block"},"junk"],"routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        // 1.0 must not turn into 1, and 12345678901234, too large for 32 bits, must stay a whole
        // number. An escaped letter comes back as the plain character, as the encoder writes
        // UTF-8.
        QTest::newRow("numbers keep their kind, text passes through")
            << QStringLiteral(
                   R"({"big":12345678901234,"neg":-3,"real":1.5,"one":1.0,"s":"\u00e9 Привет","dns":{}})")
            << QString()
            << QStringLiteral(
                   R"({"big":12345678901234,"neg":-3,"real":1.5,"one":1.0,"s":"é Привет","dns":{},)"
                   R"("routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        // Unlike a wrongly typed "routing", these do not make the pass give up: they are left as
        // they are, no outbounds are added, and the rules still go in.
        QTest::newRow("outbounds and inbounds of the wrong types")
            << QStringLiteral(R"({"outbounds":"x","inbounds":{"port":10808},"dns":{}})")
            << QStringLiteral("eth0")
            << QStringLiteral(R"({"outbounds":"x","inbounds":{"port":10808},"dns":{},)"
                              R"("routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        // Rows marked NONE are refused by the decoder, before any step has changed anything, so no
        // text comes back at all.
        QTest::newRow("not JSON") << QStringLiteral(R"({"outbounds":[)") << QString()
                                  << QStringLiteral("NONE");
        QTest::newRow("empty") << QString() << QString() << QStringLiteral("NONE");
        QTest::newRow("a list") << QStringLiteral("[1,2]") << QString() << QStringLiteral("NONE");
        QTest::newRow("a text") << QStringLiteral(R"("routing")") << QString() << QStringLiteral("NONE");
        // The core's own reader takes a lone surrogate; ours does not, so it never reaches the core.
        QTest::newRow("lone surrogate")
            << QStringLiteral(R"({"s":"\ud800","inbounds":[{"listen":"0.0.0.0","port":1}]})") << QString()
            << QStringLiteral("NONE");
        // The rules cannot be put into a list, so the routing pass is dropped. The text still
        // comes back, and it equals the input since nothing in it needed narrowing.
        QTest::newRow("routing a list")
            << QStringLiteral(R"({"routing":[]})") << QString() << QStringLiteral("SAME");
        // The interface cannot be set inside a text. The whole pass is then dropped, not just this
        // step: neither the missing outbounds nor the rules appear in the result.
        QTest::newRow("streamSettings not a map")
            << QStringLiteral(R"({"outbounds":[{"protocol":"vless","streamSettings":"tcp"}]})")
            << QStringLiteral("eth0") << QStringLiteral("SAME");
        // `arg` with two strings replaces both placeholders in one go. The row gives 10001 levels,
        // far beyond the 64 the decoder takes.
        QTest::newRow("10000 levels deep")
            << QStringLiteral(R"({"a":%1%2})")
                   .arg(QString(10000, QLatin1Char('[')), QString(10000, QLatin1Char(']')))
            << QString() << QStringLiteral("NONE");
        // 200 brackets would exceed the 64 levels if the check counted characters without
        // following where texts begin and end.
        QTest::newRow("brackets inside texts do not count")
            << QStringLiteral(R"({"s":"%1","dns":{}})").arg(QString(200, QLatin1Char('['))) << QString()
            << QStringLiteral(
                   R"({"s":"%1","dns":{},"routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})")
                   .arg(QString(200, QLatin1Char('[')));
        // Far above the size limit; the exact edge is tested in sizeCap.
        QTest::newRow("20 MB")
            << QStringLiteral(R"({"pad":"%1","dns":{}})").arg(QString(20 * 1024 * 1024, QLatin1Char('x')))
            << QString() << QStringLiteral("NONE");
    }
    // Three outcomes are told apart: refused by the decoder, given back unchanged because the
    // routing pass failed, or rewritten. The first two must each leave exactly one log line.
    void rewriteRouting() {
        QFETCH(QString, input);
        QFETCH(QString, iface);
        QFETCH(QString, output);
        Fixture f;
        // An empty adapter name in a row stands for "do not bind", which the method takes as an
        // absent optional rather than an empty text.
        const auto sockopt = iface.isEmpty() ? std::nullopt : std::optional(iface);
        const std::optional<QString> result = f.config->rewriteRouting(input, sockopt, false);
        if (output == QLatin1String("NONE")) {
            QCOMPARE(result, std::nullopt);
            QCOMPARE(f.log.size(), 1);
            // The word "configuration" after the prefix belongs to the decoder's own reasons, so
            // this also shows that the refusal came from decoding and not from a later step.
            QVERIFY2(f.log.first().startsWith(QLatin1String("_rewriteRouting EXC: configuration ")),
                     qPrintable(f.log.first()));
        } else if (output == QLatin1String("SAME")) {
            QCOMPARE(result, input);
            // A single line also means that the narrowing pass, which reports its changes, had
            // nothing to report.
            QCOMPARE(f.log.size(), 1);
            QVERIFY2(f.log.first().startsWith(QLatin1String("_rewriteRouting EXC: ")),
                     qPrintable(f.log.first()));
        } else {
            QCOMPARE(result, expand(output));
        }
    }

    // What the decoder refuses, the nesting check refuses alike: it is the decoder that counts.
    void nestingAsTheDecoderReadsIt_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("reason"); // empty: decoded
        const QString tooDeep = QStringLiteral("configuration nested deeper than 64 levels");
        // The outer map counts as a level: 63 lists inside it make 64, the deepest that is
        // accepted. One more list in the next row makes 65.
        QTest::newRow("64 levels") << QStringLiteral(R"({"a":%1})").arg(nested(63, "[", "]")) << QString();
        QTest::newRow("65 levels") << QStringLiteral(R"({"a":%1})").arg(nested(64, "[", "]")) << tooDeep;
        // The innermost map lacks a value, so this text is also malformed. The expected reason is
        // still the depth, which shows that the limit is reached before the syntax error further
        // in.
        QTest::newRow("65 levels of maps")
            << QStringLiteral(R"({"a":%1})").arg(nested(64, R"({"k":)", "}")) << tooDeep;
        // A check that took the quote inside the comment for the start of a text would overlook
        // the 20000 lists that follow and let them through to a recursive parser.
        QTest::newRow("a quote in a block comment")
            << QStringLiteral("{\"a\":/* \" */ %1}").arg(nested(20000, "[", "]")) << tooDeep;
        // The same trap with the other kind of comment, which ends at the line feed; the lists
        // after it must count again.
        QTest::newRow("a quote in a line comment")
            << QStringLiteral("{\"a\": // \"\n %1}").arg(nested(20000, "[", "]")) << tooDeep;
        // The 100 openings have no closings, so counting them would give a wrong depth for the
        // rest of the document as well.
        QTest::newRow("brackets in a comment do not count")
            << QStringLiteral("{/* %1 */ \"a\":1}").arg(nested(100, "[", "")) << QString();
        // The text holds an escaped quote followed by 100 of each opening bracket. Ending the text
        // at that quote would count 200 levels and refuse a valid document.
        QTest::newRow("an escaped quote keeps the text open")
            << QStringLiteral("{\"s\":\"\\\" %1\",\"a\":1}").arg(nested(100, "[", "{")) << QString();
        // The opposite case: the text is a single backslash, its closing quote is real, and the
        // 100 lists after it count, giving 101 levels with the outer map.
        QTest::newRow("an escaped backslash ends before the quote")
            << QStringLiteral("{\"s\":\"\\\\\",\"a\":%1}").arg(nested(100, "[", "]")) << tooDeep;
        // The input is 10 bytes long, so byte 11 is the position just past its end, where the
        // closing of the comment was still awaited.
        QTest::newRow("a comment that never ends")
            << QStringLiteral("{\"a\":1 /* ") << QStringLiteral("configuration is not JSON (byte 11)");
    }
    void nestingAsTheDecoderReadsIt() {
        QFETCH(QString, input);
        QFETCH(QString, reason);
        QString why;
        const auto config = decodeCoreConfig(input, &why);
        // `why` must stay empty on success, so one comparison covers both the accepted and the
        // refused rows.
        QCOMPARE(why, reason);
        QCOMPARE(config.has_value(), reason.isEmpty());
    }

    // The size cap counts UTF-8 bytes of the text as it is, comments and blanks included.
    void sizeCap_data() {
        QTest::addColumn<int>("extra");
        // The three rows straddle the limit: it is inclusive, so exactly kMaxTextBytes is accepted
        // and one byte more is not.
        QTest::newRow("one byte under") << -1;
        QTest::newRow("at the cap") << 0;
        QTest::newRow("one byte over") << 1;
    }
    void sizeCap() {
        QFETCH(int, extra);
        const QString input = paddedTo(int(CoreConfig::kMaxTextBytes) + extra);
        // Checks the helper itself first; a wrong padding length would otherwise make the edge
        // rows meaningless.
        QCOMPARE(input.toUtf8().size(), CoreConfig::kMaxTextBytes + extra);
        Fixture f;
        QCOMPARE(f.config->rewriteRouting(input, std::nullopt, false).has_value(), extra <= 0);
    }

    // The whole rewriting on the stack of a Windows main thread, over what a hostile service could
    // send; a recursion without a bound would overflow it.
    void hostileInputsOnASmallStack() {
        // The entry host is put in so that an accepted input also runs through the pinning step,
        // which is later recognised by the address 10.0.0.1.
        const QString outbound =
            QStringLiteral(R"("outbounds":[{"tag":"proxy","settings":{"vnext":[{"address":"localhost"}]}}])");
        // The deepest that is taken, every level a place for a rule file.
        QString deepRuleFiles = nested(62, R"({"domains":["ext:../x.dat:a"],"k":)", "}");
        // Gives the innermost map a value so that the text is valid JSON. The depth is exactly the
        // limit: the outer map, 62 nested maps and the "domains" list of the innermost one make
        // 64.
        deepRuleFiles.replace(QLatin1String(R"("k":})"), QLatin1String(R"("k":1})"));
        // Refused rows are deep nesting, with or without comments and texts that could mislead the
        // depth check, and one byte too many. Accepted rows are large or deep but within the
        // limits. A row's index is what a failure prints, so order matters when reading the
        // output.
        const QList<std::pair<QString, bool>> inputs{
            // the input, whether it is taken
            {QStringLiteral(R"({"a":%1})").arg(nested(200000, "[", "]")), false},
            {QStringLiteral(R"({"a":%1})").arg(nested(100000, R"({"k":)", "}")), false},
            {QStringLiteral("{\"a\":/* \" */ %1}").arg(nested(200000, "[", "]")), false},
            {QStringLiteral("{\"a\": // \"\n %1}").arg(nested(200000, "[", "]")), false},
            {QStringLiteral("{\"a\":\"/*\",%1, \"b\":%2}").arg(outbound, nested(200000, "[", "]")), false},
            {QStringLiteral(R"({%1,"dns":%2})").arg(outbound, deepRuleFiles), true},
            {QStringLiteral(R"({%1,"pad":"%2"})").arg(outbound, QString(3 * 1024 * 1024, QLatin1Char('['))),
             true},
            {QStringLiteral(R"({%1,"inbounds":[{"listen":"0.0.0.0","tag":"%2"}]})")
                 .arg(outbound, QString(1024 * 1024, QChar(0x0416))),
             true},
            {paddedTo(int(CoreConfig::kMaxTextBytes)), true},
            {paddedTo(int(CoreConfig::kMaxTextBytes) + 1), false},
        };
        // Results are collected in the thread and judged afterwards on the test's own thread,
        // since a failing QVERIFY merely returns from the function it stands in and would not stop
        // the test from inside the lambda.
        QList<std::optional<QString>> results;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // Built inside the thread so that the Qt objects created with it belong to the thread
            // whose event loop `waitFor` runs. One fixture serves all the inputs in turn.
            Fixture f;
            for (const auto& [input, taken] : inputs) {
                const auto pinned = QCoro::waitFor(
                    f.config->rewriteForConnect(input, QStringLiteral("eth0"), false, std::nullopt, 0));
                results.append(pinned ? std::optional(pinned->text) : std::nullopt);
            }
        }));
        // 1 MiB, and it has to be set before `start`, because the stack of a running thread cannot
        // be changed.
        thread->setStackSize(1024 * 1024);
        thread->start();
        // The lambda refers to local variables, so the results may be read only once the thread
        // has ended. The generous limit turns a hang into a failure.
        QVERIFY(thread->wait(QDeadlineTimer(std::chrono::minutes(2))));
        // Must hold before the loop, which uses the same index for both lists.
        QCOMPARE(results.size(), inputs.size());
        for (qsizetype i = 0; i < results.size(); ++i) {
            QVERIFY2(results[i].has_value() == inputs[i].second, qPrintable(QString::number(i)));
            if (results[i]) {
                QVERIFY(!results[i]->contains(QLatin1String("0.0.0.0")));
                QVERIFY(!results[i]->contains(QLatin1String("ext:")));
                // An input that names the entry host must come back with the first entry of the
                // fake list, and one without it must not gain that address. Comparing the two
                // conditions covers both kinds of row.
                QCOMPARE(results[i]->contains(QLatin1String(R"("address":"10.0.0.1")")),
                         inputs[i].first.contains(QLatin1String("localhost")));
            }
        }
    }

    // The rules go into the configuration as text: an independent reader must find valid JSON of the
    // same meaning, written as the configuration's encoder writes it, and the client's own decoder the
    // same document.
    void independentReaderAgrees_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("direct");
        QTest::addColumn<QStringList>("vpn");
        QTest::addColumn<bool>("parental");
        QTest::addColumn<bool>("russiaAccess");
        QStringList many;
        QStringList repeated;
        // Builds two lists of 3000. The first holds full URLs with capitals, a path and a query,
        // from which a host must be extracted. In the second, i=2 gives media2.example.com and i=6
        // gives "*.media2.example.com.", another spelling of it. 15 divides by both 5 and 3 and
        // takes the first branch, "not a host 15".
        for (int i = 0; i < 3000; ++i) {
            many << QStringLiteral("https://Shop%1.example-store.ru/catalog?page=%2").arg(i).arg(i % 7);
            // Every third a repeat of an earlier host, every fifth nothing a host can be made of.
            repeated << (i % 5 == 0   ? QStringLiteral("not a host %1").arg(i)
                         : i % 3 == 0 ? QStringLiteral("*.media%1.example.com.").arg(i / 3)
                                      : QStringLiteral("media%1.example.com").arg(i));
        }
        const QString service = QStringLiteral(
            R"({"log":{"loglevel":"warning"},"inbounds":[{"port":10808,"protocol":"socks","listen":"127.0.0.1"}],)"
            R"("outbounds":[{"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"x.example"}]}},)"
            R"({"tag":"direct","protocol":"freedom"},{"tag":"block","protocol":"blackhole"}]})");
        QTest::newRow("no sites") << service << QStringList() << QStringList() << false << false;
        QTest::newRow("thousands of sites, parental on") << service << many << repeated << true << false;
        // Entries that are dropped stand at both ends and repeats in the middle, where a list
        // written out as text could end up with a stray or missing comma. Capitals and a Cyrillic
        // name also go through normalising.
        QTest::newRow("repeats and invalid entries first and last, Russia access")
            << service << QStringList{QStringLiteral("nodot"),     QStringLiteral("a.example"),
                                      QStringLiteral("A.example"), QStringLiteral("Пример.РФ"),
                                      QStringLiteral("a.example"), QStringLiteral("[::1]")}
            << QStringList{QStringLiteral("b.example"), QStringLiteral("oneme.ru"), QStringLiteral("?")}
            << false << true;
        // With nothing usable left in either list, no rule may be written for it, rather than one
        // with an empty "domain".
        QTest::newRow("only invalid entries")
            << service << QStringList{QStringLiteral("nodot"), QStringLiteral("::")}
            << QStringList{QStringLiteral("x")} << true << true;
        // Collects spellings on which two JSON writers could differ: escapes inside a key, a tab,
        // U+001F and U+007F, Cyrillic, an emoji, an exponent and a 17-digit number. The existing
        // "routing" map has keys before and after "rules", so the new list must land between them.
        QTest::newRow("odd keys and texts around the routing map")
            << QStringLiteral("{/* from the service */ \"k\\\"\\u0001\\\\\":\"\\t\\u001f\\u007f é Ж 😀\",") +
                   QStringLiteral(
                       R"("routing":{"balancers":[{"tag":"b"}],"rules":[{"type":"field","ip":["1.2.3.4"],)"
                       R"("outboundTag":"proxy"}],"domainMatcher":"hybrid","Ключ":[1,-2,3.5,1e+100,true,null]},)"
                       R"("dns":{"servers":["9.9.9.9"]},"n":12345678901234567})")
            << QStringList{QStringLiteral("a.example")} << QStringList{QStringLiteral("b.example")} << false
            << false;
    }
    void independentReaderAgrees() {
        QFETCH(QString, input);
        QFETCH(QStringList, direct);
        QFETCH(QStringList, vpn);
        QFETCH(bool, parental);
        QFETCH(bool, russiaAccess);
        Fixture f;
        // Stored as a long list already is, so that repeats are kept as the user has them.
        f.tp.settings.setString(
            RoutingController::kSitesDirectKey,
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(direct)).toJson()));
        f.tp.settings.setString(RoutingController::kSitesVpnKey,
                                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(vpn)).toJson()));
        // Reads the lists back from the settings, so it has to come after both writes above.
        f.routing->load();
        // Two services are switched on so that their rules also take part in the comparison with
        // the independent reader.
        f.routing->setService(QStringLiteral("max"), true);
        f.routing->setService(QStringLiteral("banks"), true);
        if (parental) {
            // Parental control is switched on through a server answer; one host is Cyrillic, so
            // non-ASCII text can reach the rules from this side too.
            f.parental->applyServer(
                QJsonObject{{QStringLiteral("ok"), true},
                            {QStringLiteral("enabled"), true},
                            {QStringLiteral("block_hosts"), QJsonArray{"games.example", "Чат.example"}}});
            // Confirms the answer was accepted; otherwise the row would pass without any parental
            // rules in the output.
            QVERIFY(f.parental->enabled());
        }
        bool routed = false;
        // The adapter name contains quotes, which must be escaped in the output. A refused input
        // would become an empty text here and fail at the checks that follow.
        const QString out =
            f.config->rewriteRouting(input, QStringLiteral("Ethernet \"2\""), russiaAccess, &routed)
                .value_or(QString());
        // Without this a result whose rules were left out could still be valid JSON and pass the
        // reader.
        QVERIFY(routed);
        QString why;
        const QString python = readByPython(out, &why);
        QVERIFY2(!python.isEmpty(), qPrintable(why));
        // Python keeps the key order it reads, so equal texts mean that order, spacing, escapes
        // and numbers are all as a standard compact writer would produce them.
        QCOMPARE(python, out);
        // The client's decoder reads the same document and writes it back byte for byte.
        const auto decoded = decodeCoreConfig(out, &why);
        QVERIFY2(decoded, qPrintable(why));
        QCOMPARE(encodeCoreConfig(*decoded), out);
        const auto& rules = decoded->at("routing").at("rules");
        // The builder reports a count beside its text. Here that number is held against the list
        // as it was really decoded, so a lost or doubled rule shows up.
        QCOMPARE(int(rules.size()),
                 buildRoutingRules(*f.routing, *f.parental, russiaAccess, apiHostsOf(f.tp.endpoints)).count);
        // Sites kept off the tunnel are expected under "direct", the others under "proxy".
        for (const auto& [list, tag] : {std::pair{&direct, "direct"}, std::pair{&vpn, "proxy"}}) {
            const QStringList hosts = normalizeHosts(*list);
            // Several rules share a tag, so the one made from the user's list is found by its
            // first host. The conditions are ordered on purpose: "domain" is known to exist and
            // the list to be non-empty before `front` and `first` are called.
            const auto rule = std::find_if(rules.begin(), rules.end(), [&](const nlohmann::ordered_json& r) {
                return r.at("outboundTag") == tag && r.contains("domain") && !hosts.isEmpty() &&
                       r.at("domain").front() == "domain:" + hosts.first().toStdString();
            });
            QCOMPARE(rule != rules.end(), !hosts.isEmpty());
            if (rule != rules.end()) {
                // With the first host matched above, an equal size and an equal last host show
                // that the list went in without repeats and was not cut short.
                QCOMPARE(qsizetype(rule->at("domain").size()), hosts.size());
                QCOMPARE(rule->at("domain").back(), "domain:" + hosts.last().toStdString());
            }
        }
    }

    void rewriteRoutingLog() {
        Fixture f;
        f.routing->addSite(QStringLiteral("a.example"), false);
        f.routing->addSite(QStringLiteral("b.example"), false);
        f.routing->addSite(QStringLiteral("c.example"), true);
        f.routing->setMode(RouteMode::allVpn);
        f.config->rewriteRouting(
            QStringLiteral(
                R"({"outbounds":[{"protocol":"vless"},{"protocol":"blackhole"}],)"
                R"("inbounds":[{"protocol":"socks","settings":{"udp":true},"sniffing":{"enabled":true}}],"dns":{}})"),
            QStringLiteral("Wi-Fi"), false);
        // The lines must appear in this order. Two outbounds are bound: the vless one and the
        // added "direct". The blackhole has no tag, so a "block" is added as well. The inbound has
        // no "listen" and counts as one changed address.
        QCOMPARE(f.log,
                 (QStringList{
                     QStringLiteral("sockopt.interface=\"Wi-Fi\" проставлен аутбаундам: 2"),
                     QStringLiteral("conf-outbounds: добавлены недостающие аутбаунды: block, direct"),
                     QStringLiteral("routing: mode=allVpn sitesDirect=2 sitesVpn=1"),
                     QStringLiteral(
                         "conf-patch: socks=true udp(было=true)->true sniff(было=true)->true dns(было=true)"),
                     QStringLiteral("conf-safety: listen->127.0.0.1 у inbound: 1, убраны файлы лога: нет, "
                                    "убраны ext: вне ассетов: 0"),
                 }));
        // The second run starts from an empty document to show the "before" values when there is
        // no inbound and no DNS. This line is the last one because there is nothing to narrow.
        f.log.clear();
        f.config->rewriteRouting(QStringLiteral("{}"), std::nullopt, false);
        QCOMPARE(
            f.log.last(),
            QStringLiteral(
                "conf-patch: socks=false udp(было=false)->true sniff(было=false)->true dns(было=false)"));
    }

    // The rules name "block" and "direct"; a core without them would send that traffic to the first
    // outbound, so the ones the service left out are added after its own.
    void missingOutbounds_data() {
        QTest::addColumn<QString>("outbounds"); // none: no "outbounds" key
        QTest::addColumn<QString>("iface");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("added"); // the log's list, empty when nothing was added
        const QString proxy = QStringLiteral(R"({"tag":"proxy","protocol":"vless"})");
        const QString block = QStringLiteral(R"({"tag":"block","protocol":"blackhole"})");
        const QString direct = QStringLiteral(R"({"tag":"direct","protocol":"freedom"})");
        // Joins without blanks, as the encoder writes lists, so the result can serve both as input
        // and as expected text.
        const auto list = [](const QStringList& items) { return '[' + items.join(',') + ']'; };
        // When both are missing, "block" is added before "direct".
        QTest::newRow("both missing")
            << list({proxy}) << QString() << list({proxy, block, direct}) << QStringLiteral("block, direct");
        QTest::newRow("block missing")
            << list({proxy, direct}) << QString() << list({proxy, direct, block}) << QStringLiteral("block");
        QTest::newRow("direct missing")
            << list({block, proxy}) << QString() << list({block, proxy, direct}) << QStringLiteral("direct");
        // Only the tag decides: a vless outbound tagged "direct" is taken as the service's choice
        // and no second one is added.
        QTest::newRow("both there, whatever their protocol")
            << list({proxy, QStringLiteral(R"({"protocol":"vless","tag":"direct"})"), block}) << QString()
            << list({proxy, QStringLiteral(R"({"protocol":"vless","tag":"direct"})"), block}) << QString();
        // To count, an item must be a map whose "tag" is a text. A fitting protocol without a tag,
        // a tag inside a list and a bare "direct" text all fail that, so both outbounds are added
        // after them.
        QTest::newRow("untagged or oddly tagged ones do not count")
            << list({proxy, QStringLiteral(R"({"protocol":"blackhole"})"),
                     QStringLiteral(R"({"tag":["block"],"protocol":"blackhole"})"),
                     QStringLiteral(R"("direct")")})
            << QString()
            << list({proxy, QStringLiteral(R"({"protocol":"blackhole"})"),
                     QStringLiteral(R"({"tag":["block"],"protocol":"blackhole"})"),
                     QStringLiteral(R"("direct")"), block, direct})
            << QStringLiteral("block, direct");
        // An empty list is still a list and is filled, in contrast to the missing key in the next
        // row.
        QTest::newRow("an empty list")
            << list({}) << QString() << list({block, direct}) << QStringLiteral("block, direct");
        // These texts are null, not merely empty, and the test uses that to leave the key out of
        // the input and to expect it absent in the output.
        QTest::newRow("no list: nothing is made up") << QString() << QString() << QString() << QString();
        // The added "direct" has to be bound like the service's own outbounds, otherwise its
        // traffic would not be tied to the chosen adapter.
        QTest::newRow("the added direct is bound to the adapter, block is not")
            << list({proxy}) << QStringLiteral("Wi-Fi")
            << list(
                   {QStringLiteral(
                        R"({"tag":"proxy","protocol":"vless","streamSettings":{"sockopt":{"interface":"Wi-Fi"}}})"),
                    block,
                    QStringLiteral(
                        R"({"tag":"direct","protocol":"freedom","streamSettings":{"sockopt":{"interface":"Wi-Fi"}}})")})
            << QStringLiteral("block, direct");
    }
    void missingOutbounds() {
        QFETCH(QString, outbounds);
        QFETCH(QString, iface);
        QFETCH(QString, expected);
        QFETCH(QString, added);
        Fixture f;
        const QString input = outbounds.isNull()
                                  ? QStringLiteral(R"({"dns":{}})")
                                  : QStringLiteral(R"({"dns":{},"outbounds":%1})").arg(outbounds);
        const auto sockopt = iface.isEmpty() ? std::nullopt : std::optional(iface);
        // Looks at the decoded document instead of the text, so that the outbounds can be compared
        // on their own.
        const auto out = f.config->routedConfig(input, sockopt, false);
        QVERIFY(out);
        if (expected.isNull()) {
            QVERIFY(!out->document.contains("outbounds"));
        } else {
            QCOMPARE(QString::fromStdString(out->document.at("outbounds").dump()), expected);
        }
        // Other steps log as well, so just the lines of this step are picked out. An empty `added`
        // means that no such line may appear, not one with an empty list.
        const QStringList lines = f.log.filter(QStringLiteral("conf-outbounds"));
        QCOMPARE(lines, added.isEmpty() ? QStringList()
                                        : QStringList{QStringLiteral("conf-outbounds: добавлены недостающие "
                                                                     "аутбаунды: ") +
                                                      added});
    }

    // What an elevated core must never be told, whatever the service sent; the rest passes through.
    void safetyPass_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("line");
        // The common end of the expected texts, including the brace that closes the document. It
        // can be this short because the inputs have a "dns" map and no "outbounds", so neither of
        // those is added.
        const QString tail = QStringLiteral(R"("routing":{"domainStrategy":"IPIfNonMatch","rules":RULES}})");
        QTest::newRow("inbounds on every address, on none, on IPv6")
            << QStringLiteral(R"({"dns":{},"inbounds":[{"listen":"0.0.0.0","port":10808,"protocol":"socks"},)"
                              R"({"port":1080,"protocol":"http"},{"listen":"::","port":53},"junk"]})")
            << QStringLiteral(
                   R"({"dns":{},"inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks",)"
                   R"("settings":{"udp":true,"auth":"noauth"},"sniffing":SNIFF},)"
                   R"({"port":1080,"protocol":"http","listen":"127.0.0.1"},{"listen":"127.0.0.1","port":53},"junk"],)") +
                   tail
            << QStringLiteral("conf-safety: listen->127.0.0.1 у inbound: 3, убраны файлы лога: нет, "
                              "убраны ext: вне ассетов: 0");
        // Both file entries are removed whether the path is absolute or relative, while "loglevel"
        // and "dnsLog" stay. The removed keys are listed in the log line.
        QTest::newRow("log files")
            << QStringLiteral(
                   R"({"dns":{},"log":{"access":"C:\\Windows\\System32\\evil.dll","loglevel":"debug",)"
                   R"("error":"../../x.log","dnsLog":false}})")
            << QStringLiteral(R"({"dns":{},"log":{"loglevel":"debug","dnsLog":false},)") + tail
            << QStringLiteral("conf-safety: listen->127.0.0.1 у inbound: 0, убраны файлы лога: access,error, "
                              "убраны ext: вне ассетов: 0");
        // "none" and an empty text name no file, so both are kept and nothing is logged.
        QTest::newRow("logs turned off or on the console")
            << QStringLiteral(R"({"dns":{},"log":{"access":"none","error":"","loglevel":"none"}})")
            << QStringLiteral(R"({"dns":{},"log":{"access":"none","error":"","loglevel":"none"},)") + tail
            << QString();
        // The comparison with "none" is case-sensitive: "None" is treated as a file name and
        // removed.
        QTest::newRow("a log file beside one turned off")
            << QStringLiteral(R"({"dns":{},"log":{"access":"none","error":"None"}})")
            << QStringLiteral(R"({"dns":{},"log":{"access":"none"},)") + tail
            << QStringLiteral("conf-safety: listen->127.0.0.1 у inbound: 0, убраны файлы лога: error, "
                              "убраны ext: вне ассетов: 0");
        // A value that is not a text cannot be recognised as harmless and is dropped. The emptied
        // "log" map itself remains.
        QTest::newRow("a log that is no text")
            << QStringLiteral(R"({"dns":{},"log":{"access":["none"],"error":7}})")
            << QStringLiteral(R"({"dns":{},"log":{},)") + tail
            << QStringLiteral("conf-safety: listen->127.0.0.1 у inbound: 0, убраны файлы лога: access,error, "
                              "убраны ext: вне ассетов: 0");
        // Only a bare file name after "ext:" is kept. A path to a parent directory, a drive path
        // and a subdirectory are removed, which makes 3. The list sits deep inside "dns", so the
        // search is not limited to the routing rules.
        QTest::newRow("rule files outside the assets")
            << QStringLiteral(
                   R"({"dns":{"servers":[{"address":"1.1.1.1","domains":["ext:../../secret.dat:x",)"
                   R"("ext:geo.dat:ru","ext:C:\\x.dat:y","ext:sub/x.dat:z","geosite:ru"]}]}})")
            << QStringLiteral(
                   R"({"dns":{"servers":[{"address":"1.1.1.1","domains":["ext:geo.dat:ru","geosite:ru"]}]},)") +
                   tail
            << QStringLiteral("conf-safety: listen->127.0.0.1 у inbound: 0, убраны файлы лога: нет, "
                              "убраны ext: вне ассетов: 3");
        // The core reads comments; so does the pass, or a commented configuration would slip by it.
        QTest::newRow("with comments")
            << QStringLiteral(
                   "{\"dns\":{}, /* inbound */ \"inbounds\":[{\"listen\":\"0.0.0.0\",\"port\":1}] /"
                   "/ open\n}")
            << QStringLiteral(R"({"dns":{},"inbounds":[{"listen":"127.0.0.1","port":1}],)") + tail
            << QStringLiteral("conf-safety: listen->127.0.0.1 у inbound: 1, убраны файлы лога: нет, "
                              "убраны ext: вне ассетов: 0");
        // An address that is already loopback is not counted as a change, so no line is written
        // although the rules were added.
        QTest::newRow("safe as it is")
            << QStringLiteral(
                   R"({"dns":{},"log":{"loglevel":"warning"},"inbounds":[{"listen":"127.0.0.1","port":1}]})")
            << QStringLiteral(
                   R"({"dns":{},"log":{"loglevel":"warning"},"inbounds":[{"listen":"127.0.0.1","port":1}],)") +
                   tail
            << QString();
    }
    void safetyPass() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, line);
        Fixture f;
        // Compares the whole document, so anything the pass removed or altered beyond the expected
        // entries would show up.
        QCOMPARE(f.config->rewriteRouting(input, std::nullopt, false), std::optional(expand(output)));
        const QStringList safety = f.log.filter(QStringLiteral("conf-safety"));
        QCOMPARE(safety, line.isEmpty() ? QStringList() : QStringList{line});
    }

    // A configuration the routing pass cannot take still loses what is unsafe; `routed` tells the caller
    // that the client's rules did not go in.
    void safetyPassWithoutRouting() {
        Fixture f;
        // Starts as true so that the check proves the call itself cleared it; it is set again
        // before the second call for the same reason.
        bool routed = true;
        const auto out = f.config->rewriteRouting(
            QStringLiteral(R"({"routing":[],"inbounds":[{"listen":"0.0.0.0","port":10808}]})"), std::nullopt,
            false, &routed);
        QVERIFY(!routed);
        // Port 10808 would normally also bring socks settings and sniffing. They are absent
        // because the failed routing pass was discarded as a whole, and just the address was
        // changed.
        QCOMPARE(out, QStringLiteral(R"({"routing":[],"inbounds":[{"listen":"127.0.0.1","port":10808}]})"));
        routed = true;
        QCOMPARE(f.config->rewriteRouting(QStringLiteral("{oops"), std::nullopt, false, &routed),
                 std::nullopt);
        QVERIFY(!routed);
        // The flag is false from the previous call, so this shows that success sets it.
        f.config->rewriteRouting(QStringLiteral("{}"), std::nullopt, false, &routed);
        QVERIFY(routed);
    }

    void russiaAccessReachesTheRules() {
        Fixture f;
        const QString out =
            f.config->rewriteRouting(QStringLiteral(R"({"dns":{}})"), std::nullopt, true).value_or(QString());
        // The closing brackets in the searched text matter: they show that this catch-all is the
        // last rule. Placed earlier it would match first and make the rules after it ineffective.
        QVERIFY(
            out.contains(QLatin1String(R"({"type":"field","network":"tcp,udp","outboundTag":"direct"}]})")));
    }

    void rewriteEntry_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output"); // empty: none
        // Matches are replaced in both outbounds, not just the first, while the unrelated host and
        // the place of "address" among the keys stay.
        QTest::newRow("entry host, every matching server")
            << QStringLiteral(
                   R"({"outbounds":[{"settings":{"vnext":[{"address":"localhost","port":443},{"address":"x.example"}]}},)"
                   R"({"settings":{"vnext":[{"users":[],"address":"localhost"}]}}]})")
            << QStringLiteral(
                   R"({"outbounds":[{"settings":{"vnext":[{"address":"10.7.7.7","port":443},{"address":"x.example"}]}},)"
                   R"({"settings":{"vnext":[{"users":[],"address":"10.7.7.7"}]}}]})");
        QTest::newRow("an earlier entry of the list")
            << servers({QStringLiteral("10.0.0.2")}) << servers({QStringLiteral("10.7.7.7")});
        QTest::newRow("a built-in entry")
            << servers({QStringLiteral("127.0.0.3")}) << servers({QStringLiteral("10.7.7.7")});
        // With no match there is no result at all, rather than the input text, so a caller can
        // tell that nothing was replaced.
        QTest::newRow("other addresses")
            << servers({QStringLiteral("x.example"), QStringLiteral("10.0.0.9")}) << QString();
        QTest::newRow("no address") << QStringLiteral(
                                           R"({"outbounds":[{"settings":{"vnext":[{"port":1}]}}]})")
                                    << QString();
        // Wrongly shaped parts are passed over without an error, even when they contain the entry
        // host.
        QTest::newRow("vnext not a list, settings not a map")
            << QStringLiteral(
                   R"({"outbounds":[{"settings":{"vnext":{"address":"localhost"}}},{"settings":"localhost"},7]})")
            << QString();
        QTest::newRow("not JSON") << QStringLiteral("localhost") << QString();
        QTest::newRow("not an object") << QStringLiteral(R"(["localhost"])") << QString();
    }
    void rewriteEntry() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        Fixture f;
        QCoro::waitFor(f.entries->refresh());
        // The qualification is needed: inside the class the plain name would find this test slot
        // and hide the function under test.
        const auto result = mirvalo::rewriteEntry(input, QStringLiteral("10.7.7.7"), *f.entries);
        QCOMPARE(result.value_or(QString()), output);
    }

    void pinEntry_data() {
        QTest::addColumn<QString>("retryEntry");
        QTest::addColumn<int>("serverId"); // -1: none
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("logLine");
        // Server id 0 means automatic choice, and the first entry of the served list is taken.
        QTest::newRow("picked for the automatic server")
            << QString() << 0 << QStringLiteral("10.0.0.1") << QStringLiteral("entry: 10.0.0.1");
        QTest::newRow("no server id counts as automatic")
            << QString() << -1 << QStringLiteral("10.0.0.1") << QStringLiteral("entry: 10.0.0.1");
        // A given entry is used as it is, also with a server id that is not the automatic one, and
        // the log line marks it as a reconnect.
        QTest::newRow("re-entry") << QStringLiteral("10.0.0.2") << 3 << QStringLiteral("10.0.0.2")
                                  << QStringLiteral("entry: 10.0.0.2 (перезаход)");
    }
    void pinEntry() {
        QFETCH(QString, retryEntry);
        QFETCH(int, serverId);
        QFETCH(QString, entry);
        QFETCH(QString, logLine);
        Fixture f;
        // No refresh precedes the call: pinning fetches the list by itself, as the single request
        // counted below shows.
        const auto pinned = QCoro::waitFor(
            f.config->pinServerIp(servers({QStringLiteral("localhost")}),
                                  retryEntry.isEmpty() ? std::nullopt : std::optional(retryEntry),
                                  serverId < 0 ? std::nullopt : std::optional(serverId)));
        QVERIFY(pinned);
        QCOMPARE(pinned->entry, std::optional(entry));
        QCOMPARE(pinned->text, servers({entry}));
        QCOMPARE(f.log, QStringList{logLine});
        QCOMPARE(f.service.requests(QStringLiteral("/api/entries")).size(), 1);
        // The entry host is replaced from the list and must not be looked up by name as well.
        QVERIFY(f.resolver.asked.isEmpty());
    }

    void pinByDns() {
        Fixture f;
        f.resolver.answers.insert(
            QStringLiteral("vpn.example.net"),
            ResolveResult{{QStringLiteral("10.9.9.9"), QStringLiteral("10.9.9.10")}, {}});
        f.resolver.answers.insert(QStringLiteral("v6only.example.net"), ResolveResult{});
        // One document with each kind of address: a name given twice, two texts of digits and
        // points of which one is too short for IPv4, an IPv6 address, an empty text and a name
        // without IPv4.
        const QString input =
            servers({QStringLiteral("vpn.example.net"), QStringLiteral("1.2.3.4"), QStringLiteral("1.2.3"),
                     QStringLiteral("2001:db8::1"), QString(), QStringLiteral("v6only.example.net"),
                     QStringLiteral("vpn.example.net")});
        const auto pinned = QCoro::waitFor(f.config->pinServerIp(input, std::nullopt, 1));
        QVERIFY(pinned);
        // The address came from a lookup and not from the entry list, so no entry is reported.
        QCOMPARE(pinned->entry, std::nullopt);
        QCOMPARE(pinned->text, servers({QStringLiteral("10.9.9.9"), QStringLiteral("1.2.3.4"),
                                        QStringLiteral("1.2.3"), QStringLiteral("2001:db8::1"), QString(),
                                        QStringLiteral("v6only.example.net"), QStringLiteral("10.9.9.9")}));
        // Digits with points, IPv6 and empty texts are not looked up, and the repeated name is
        // asked once although both of its servers are replaced. Of its two addresses the first is
        // used.
        QCOMPARE(f.resolver.asked,
                 (QStringList{QStringLiteral("vpn.example.net"), QStringLiteral("v6only.example.net")}));
        QCOMPARE(f.log, QStringList{QStringLiteral("pin: vpn.example.net -> 10.9.9.9")});
    }

    void pinKeepsInput_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("logLine"); // empty: nothing logged
        QTest::newRow("nothing to resolve") << servers({QStringLiteral("1.2.3.4")}) << QString();
        // The lookup succeeds without an address, so the name stays and, unlike after a failed
        // lookup, nothing is logged.
        QTest::newRow("only IPv6 answers") << servers({QStringLiteral("v6only.example.net")}) << QString();
        QTest::newRow("lookup fails") << servers({QStringLiteral("gone.example.net")})
                                      << QStringLiteral("pin EXC: host not found — оставляю домен");
        QTest::newRow("lookup times out")
            << servers({QStringLiteral("slow.example.net")})
            << QStringLiteral("pin EXC: lookup of slow.example.net timed out — оставляю домен");
        // The doubled backslash puts a JSON escape into the input, which decodes to a line feed.
        // The text is then no longer a plain address and goes to the resolver.
        QTest::newRow("an address with a line feed is a name")
            << servers({QStringLiteral("1.2.3.4\\n")})
            << QStringLiteral("pin EXC: host not found — оставляю домен");
    }
    void pinKeepsInput() {
        QFETCH(QString, input);
        QFETCH(QString, logLine);
        Fixture f;
        f.resolver.answers.insert(QStringLiteral("v6only.example.net"), ResolveResult{});
        f.resolver.answers.insert(QStringLiteral("slow.example.net"),
                                  ResolveResult{{}, QStringLiteral("lookup of slow.example.net timed out")});
        const auto pinned = QCoro::waitFor(f.config->pinServerIp(input, std::nullopt, 2));
        QVERIFY(pinned);
        // A failed lookup must not stop the connection attempt: the configuration comes back with
        // the name still in it.
        QCOMPARE(pinned->text, input);
        QCOMPARE(pinned->entry, std::nullopt);
        QCOMPARE(f.log, logLine.isEmpty() ? QStringList{} : QStringList{logLine});
    }

    void pinRefusesWhatItCannotDecode() {
        Fixture f;
        // Here there is no document to hand on, so the result is empty, in contrast to a failed
        // lookup. Byte 2 is the position just past the single brace.
        QCOMPARE(QCoro::waitFor(f.config->pinServerIp(QStringLiteral("{"), std::nullopt, 2)), std::nullopt);
        QCOMPARE(f.log,
                 QStringList{QStringLiteral("pin EXC: configuration is not JSON (byte 2) — оставляю домен")});
    }

    // Both passes on one decoding give exactly what the two passes give one after the other.
    void rewriteForConnect_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("iface");
        QTest::addColumn<QString>("retryEntry");
        QTest::newRow("entry host") << servers({QStringLiteral("localhost")}) << QStringLiteral("eth0")
                                    << QString();
        QTest::newRow("re-entry") << servers({QStringLiteral("10.0.0.1")}) << QString()
                                  << QStringLiteral("10.0.0.2");
        QTest::newRow("resolved by name")
            << servers({QStringLiteral("vpn.example.net")}) << QString() << QString();
        QTest::newRow("nothing to pin") << servers({QStringLiteral("1.2.3.4")}) << QString() << QString();
        QTest::newRow("lookup fails")
            << servers({QStringLiteral("gone.example.net")}) << QString() << QString();
        // A text in "routing" makes the first pass give up, yet the entry host must still be
        // replaced, as it would be when the second pass receives the first one's text.
        QTest::newRow("routing pass fails, entry still pinned")
            << QStringLiteral(
                   R"({"routing":"x","outbounds":[{"settings":{"vnext":[{"address":"localhost"}]}}]})")
            << QString() << QString();
        // The blanks in the input make a re-encoding visible, so both ways must agree on whether
        // the text is written anew.
        QTest::newRow("routing pass fails, nothing to pin")
            << QStringLiteral(R"({"routing": 1, "outbounds": []})") << QString() << QString();
        QTest::newRow("not JSON") << QStringLiteral("{]") << QString() << QString();
    }
    void rewriteForConnect() {
        QFETCH(QString, input);
        QFETCH(QString, iface);
        QFETCH(QString, retryEntry);
        const auto sockopt = iface.isEmpty() ? std::nullopt : std::optional(iface);
        const auto retry = retryEntry.isEmpty() ? std::nullopt : std::optional(retryEntry);
        // Two separate fixtures, prepared alike, keep the logs and entry lists apart; with a
        // shared one the second run could build on what the first had fetched.
        Fixture stepwise;
        Fixture together;
        for (Fixture* f : {&stepwise, &together}) {
            f->routing->addSite(QStringLiteral("a.example"), true);
            f->resolver.answers.insert(QStringLiteral("vpn.example.net"),
                                       ResolveResult{{QStringLiteral("10.9.9.9")}, {}});
        }
        const std::optional<QString> routed = stepwise.config->rewriteRouting(input, sockopt, true);
        // The second pass runs only if the first returned a text, which is the rule the combined
        // call has to follow for input that is not JSON.
        const auto expected =
            routed ? QCoro::waitFor(stepwise.config->pinServerIp(*routed, retry, 0)) : std::nullopt;
        const auto actual =
            QCoro::waitFor(together.config->rewriteForConnect(input, sockopt, true, retry, 0));
        QCOMPARE(actual.has_value(), expected.has_value());
        if (actual) {
            QCOMPARE(actual->text, expected->text);
            QCOMPARE(actual->entry, expected->entry);
        }
        // Equal logs mean the combined call reports the same steps, in the same order and the same
        // number of times.
        QCOMPARE(together.log, stepwise.log);
    }

    void serverIp_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("ip"); // empty: none
        QTest::addColumn<QStringList>("log");
        QTest::newRow("IPv4 of the first server")
            << servers({QStringLiteral("10.1.1.1"), QStringLiteral("10.1.1.2")}) << QStringLiteral("10.1.1.1")
            << QStringList{};
        // A list item that is no map, an empty server list and an empty address each move the
        // search on to the next outbound instead of ending it.
        QTest::newRow("outbounds without servers are skipped")
            << QStringLiteral(
                   R"({"outbounds":[{"protocol":"freedom"},7,{"settings":{"vnext":[]}},)"
                   R"({"settings":{"vnext":[{"address":""}]}},{"settings":{"vnext":[{"address":"10.1.1.3"}]}}]})")
            << QStringLiteral("10.1.1.3") << QStringList{};
        QTest::newRow("a host name is resolved")
            << servers({QStringLiteral("vpn.example.net")}) << QStringLiteral("10.9.9.9")
            << QStringList{QStringLiteral("адрес сервера — домен vpn.example.net, резолвлю")};
        // A name that resolves without an IPv4 address also moves the search on. The second
        // outbound has a plain address, so just one lookup is logged.
        QTest::newRow("no IPv4 for the name: the next outbound")
            << QStringLiteral(R"({"outbounds":[{"settings":{"vnext":[{"address":"v6only.example.net"}]}},)"
                              R"({"settings":{"vnext":[{"address":"10.1.1.4"}]}}]})")
            << QStringLiteral("10.1.1.4")
            << QStringList{QStringLiteral("адрес сервера — домен v6only.example.net, резолвлю")};
        QTest::newRow("lookup fails")
            << servers({QStringLiteral("gone.example.net")}) << QString()
            << QStringList{QStringLiteral("адрес сервера — домен gone.example.net, резолвлю"),
                           QStringLiteral("_serverIp EXC: host not found")};
        QTest::newRow("no outbounds") << QStringLiteral(R"({"outbounds":{}})") << QString() << QStringList{};
        // Only a whole text of digits and points is an address; anything around it makes a name that
        // resolves to nothing, so no route is ever laid for it.
        const auto oddHost = [](const char* name, const QString& host) {
            // The configuration needs the control characters as JSON escapes, while the log is
            // expected to show the decoded name, so both forms are kept.
            QString json = host;
            json.replace(u'\r', QLatin1String("\\r"))
                .replace(u'\n', QLatin1String("\\n"))
                .replace(QChar(0), QLatin1String("\\u0000"));
            QTest::newRow(name) << servers({json}) << QString()
                                << QStringList{QStringLiteral("адрес сервера — домен %1, резолвлю").arg(host),
                                               QStringLiteral("_serverIp EXC: host not found")};
        };
        oddHost("line feed", QStringLiteral("10.1.1.1\n"));
        oddHost("carriage return and line feed", QStringLiteral("10.1.1.1\r\n"));
        oddHost("leading blank", QStringLiteral(" 10.1.1.1"));
        oddHost("NUL", QStringLiteral("10.1.1.1") + QChar(0));
        // The first letter could still begin `null`; the second cannot, hence byte 2.
        QTest::newRow("not JSON") << QStringLiteral("nope") << QString()
                                  << QStringList{
                                         QStringLiteral("_serverIp EXC: configuration is not JSON (byte 2)")};
    }
    void serverIp() {
        QFETCH(QString, input);
        QFETCH(QString, ip);
        QFETCH(QStringList, log);
        Fixture f;
        f.resolver.answers.insert(QStringLiteral("vpn.example.net"),
                                  ResolveResult{{QStringLiteral("10.9.9.9")}, {}});
        f.resolver.answers.insert(QStringLiteral("v6only.example.net"), ResolveResult{});
        // An absent result is compared as an empty text, which is unambiguous because an empty
        // address is never returned as the server's.
        QCOMPARE(QCoro::waitFor(f.config->serverIp(input)).value_or(QString()), ip);
        QCOMPARE(f.log, log);
    }

    void sockoptDisabled() {
        Fixture f;
        QVERIFY(!f.config->sockoptDisabled());
        // The presence of the file next to the executable is what counts; it is left empty. The
        // second call on the same object must notice it, so the answer may not be remembered from
        // the first.
        QFile marker(QDir(f.tp.system.exeDir).filePath(QStringLiteral("no_sockopt.txt")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QVERIFY(f.config->sockoptDisabled());
    }

    void physIfName() {
        Fixture f;
        // Without an interface index there is nothing to ask for, and no process may be started.
        QCOMPARE(QCoro::waitFor(f.config->physIfName(std::nullopt)), std::nullopt);
        QVERIFY(f.tp.commands.calls.isEmpty());

        // The answer has a leading blank and a line ending, which must be trimmed, while the blank
        // inside "Ethernet 2" belongs to the name.
        f.tp.commands.answer(QStringLiteral("powershell"),
                             test::RecordingCommandRunner::exited(0, QStringLiteral(" Ethernet 2\r\n")));
        QCOMPARE(QCoro::waitFor(f.config->physIfName(12)), std::optional(QStringLiteral("Ethernet 2")));
        QCOMPARE(f.tp.commands.calls.size(), 1);
        QCOMPARE(f.tp.commands.calls[0].program, QStringLiteral("powershell"));
        // The command is fixed word for word. It switches the console output to UTF-8 first, so
        // that adapter names outside ASCII can be read, and it silences the error for an index
        // that does not exist.
        QCOMPARE(
            f.tp.commands.calls[0].arguments,
            (QStringList{
                QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
                QStringLiteral("[Console]::OutputEncoding=[Text.Encoding]::UTF8; "
                               "(Get-NetAdapter -InterfaceIndex 12 -ErrorAction SilentlyContinue).Name")}));
    }

    void physIfNameFailures() {
        Fixture f;
        // An exit code of 0 with nothing but blanks is what an unknown index looks like; it gives
        // no name and is not logged as a failure.
        f.tp.commands.answer(QStringLiteral("powershell"),
                             test::RecordingCommandRunner::exited(0, QStringLiteral("  \r\n")));
        QCOMPARE(QCoro::waitFor(f.config->physIfName(3)), std::nullopt);
        QVERIFY(f.log.isEmpty());

        Fixture g;
        // The other failure: the command could not be run at all, so its error text must reach the
        // log.
        CommandResult notStarted;
        notStarted.error = QStringLiteral("powershell not found");
        g.tp.commands.answer(QStringLiteral("powershell"), notStarted);
        QCOMPARE(QCoro::waitFor(g.config->physIfName(3)), std::nullopt);
        QCOMPARE(g.log,
                 QStringList{QStringLiteral("sockopt: имя адаптера не получено: powershell not found")});
    }

    void systemResolverFindsLocalhost() {
        // The one test that uses the system's real resolver; it relies on the machine resolving
        // "localhost" to 127.0.0.1. Other addresses beside it are allowed.
        SystemHostResolver resolver;
        const ResolveResult result = QCoro::waitFor(resolver.resolveIPv4(QStringLiteral("localhost"), 5s));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY(result.addresses.contains(QStringLiteral("127.0.0.1")));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestCoreConfig)
#include "test_core_config.moc"
