// The device's status answer read into TavrinInfo, truthiness, and typed addresses.
#include "household/tavrin_info.h"
#include "household/tavrin_probe.h"
#include "support/test_main.h"

#include <QJsonDocument>
#include <QtTest>

using namespace mirvalo;

// The reading of an answer and the check of a typed address are table-driven, each table in a
// `_data` slot; limitedInfo has too few cases to need one.
class TestTavrinInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One table for the whole reading: truthiness of vpnUp and activated, first key present wins,
    // texts trimmed, wrong types.
    void parse_data() {
        // The checks fetch a column by its name, while rows are filled by position. A new column
        // therefore needs a value in every row, in this order and of this type.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("vpnUp");
        QTest::addColumn<bool>("activated");
        QTest::addColumn<QString>("exitIp");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("uptime");
        QTest::addColumn<QString>("mem");

        // Missing keys give false and empty texts, not a failure.
        QTest::newRow("empty") << QByteArray("{}") << false << false << ""
                               << ""
                               << ""
                               << ""
                               << "";
        // Case does not matter in a word, and the number 1 counts as true.
        QTest::newRow("tunnel UP, active 1")
            << QByteArray(R"({"tunnel":"UP","active":1})") << true << true << ""
            << ""
            << ""
            << ""
            << "";
        QTest::newRow("bools") << QByteArray(R"({"vpn":true,"activated":false})") << true << false << ""
                               << ""
                               << ""
                               << ""
                               << "";
        // Words are trimmed before they are compared.
        QTest::newRow("on, yes, with blanks")
            << QByteArray(R"({"connected":" On ","active":"YES"})") << true << true << ""
            << ""
            << ""
            << ""
            << "";
        // The text `1` counts like the number 1.
        QTest::newRow("one as text, zero")
            << QByteArray(R"({"vpn":"1","activated":0})") << true << false << ""
            << ""
            << ""
            << ""
            << "";
        // The words are a fixed list: text that is merely not empty does not count as true, and
        // `y` is not short for `yes`.
        QTest::newRow("other words are false")
            << QByteArray(R"({"vpn":"running","activated":"y"})") << false << false << ""
            << ""
            << ""
            << ""
            << "";
        // The choice of key comes before its value: `vpn` is present and false, so `tunnel` is not
        // looked at, and `no` keeps `active` from being used. Or-ing the keys together would turn
        // both results true.
        QTest::newRow("first key present wins, even when false")
            << QByteArray(R"({"vpn":false,"tunnel":"up","activated":"no","active":true})") << false << false
            << ""
            << ""
            << ""
            << ""
            << "";
        // Unlike false, null passes the turn to the next key: `tunnel` decides, and `ip` stands in
        // for `exit_ip`.
        QTest::newRow("null counts as absent")
            << QByteArray(R"({"vpn":null,"tunnel":"up","exit_ip":null,"ip":"1.2.3.4"})") << true << false
            << "1.2.3.4"
            << ""
            << ""
            << ""
            << "";
        // Numbers become their shortest text, 2.4 and 3600, while the blank inside `41 %` stays,
        // since only the ends are trimmed.
        QTest::newRow("texts trimmed, numbers as text")
            << QByteArray(
                   R"({"exit_ip":" 203.0.113.9 ","server":"nl","version":2.4,"uptime":3600,"mem":"41 %"})")
            << false << false << "203.0.113.9"
            << "nl"
            << "2.4"
            << "3600"
            << "41 %";
        // Despite its name, `exit` fills the server and not the exit address.
        QTest::newRow("second keys") << QByteArray(R"({"exitIp":"a","exit":"b","ver":"c","memory":"d"})")
                                     << false << false << "a"
                                     << "b"
                                     << "c"
                                     << ""
                                     << "d";
        // The reader's own order of keys decides, not the order in the JSON, which is reversed
        // here.
        QTest::newRow("exit_ip before exitIp before ip")
            << QByteArray(R"({"ip":"c","exitIp":"b","exit_ip":"a"})") << false << false << "a"
            << ""
            << ""
            << ""
            << "";
        // Values of the wrong kind read as false or empty and do not spoil the rest. A bool is
        // still turned into text, so an uptime of true gives `true`.
        QTest::newRow("lists and objects are no texts")
            << QByteArray(R"({"vpn":[1],"activated":{"a":1},"server":{"x":1},"version":[2],"uptime":true})")
            << false << false << ""
            << ""
            << ""
            << "true"
            << "";
    }
    void parse() {
        QFETCH(QByteArray, json);
        // The host comes from the caller; nothing in the JSON can change it.
        const TavrinInfo info =
            TavrinInfo::parse(QJsonDocument::fromJson(json).object(), QStringLiteral("10.0.0.1"));
        QCOMPARE(info.host, QStringLiteral("10.0.0.1"));
        // QTEST compares with the row's column of that name, which is why the expected values are
        // not fetched above.
        QTEST(info.vpnUp, "vpnUp");
        QTEST(info.activated, "activated");
        QTEST(info.exitIp, "exitIp");
        QTEST(info.server, "server");
        QTEST(info.version, "version");
        QTEST(info.uptime, "uptime");
        QTEST(info.mem, "mem");
        // An answer that was read is never marked limited, however little it held; that mark
        // belongs to limitedInfo below.
        QVERIFY(!info.limited);
    }

    // What is known of a device that is there but does not give its status. An unknown activation
    // counts as activated, so a device is reported as not activated only on an explicit false.
    void limitedInfo() {
        const TavrinInfo unknown = TavrinInfo::limitedInfo(QStringLiteral("h"), std::nullopt);
        QVERIFY(unknown.limited);
        QVERIFY(unknown.activated);
        QVERIFY(!unknown.vpnUp);
        QVERIFY(unknown.exitIp.isEmpty() && unknown.version.isEmpty());
        QVERIFY(!TavrinInfo::limitedInfo(QStringLiteral("h"), false).activated);
    }

    // A typed address is a host with an optional port, never a path.
    void hostOf_data() {
        QTest::addColumn<QString>("typed");
        // The expected result is the cleaned form, which is also what the probe reports as the
        // host it found.
        QTest::addColumn<QString>("host"); // empty: refused

        QTest::newRow("ipv4") << " 192.168.9.1 "
                              << "192.168.9.1";
        // The port stays part of the host text.
        QTest::newRow("ipv4 with port") << "192.168.9.1:8080"
                                        << "192.168.9.1:8080";
        QTest::newRow("name") << "tavrin.lan"
                              << "tavrin.lan";
        // A name without a dot is accepted, as local names often have none.
        QTest::newRow("single label") << "tavrin"
                                      << "tavrin";
        QTest::newRow("scheme and slash") << "http://192.168.9.1/"
                                          << "192.168.9.1";
        // The port is read as a number and written back, so 0080 becomes 80 and one device has one
        // spelling.
        QTest::newRow("leading zeros in port") << "tavrin:0080"
                                               << "tavrin:80";
        // A path is refused, not cut off; compare the lone slash above.
        QTest::newRow("path") << "192.168.9.1/cgi-bin/info.sh"
                              << "";
        QTest::newRow("query") << "192.168.9.1?x=1"
                               << "";
        // In a URL the part before `@` is not the host, so it must not slip through as one.
        QTest::newRow("user info") << "user@192.168.9.1"
                                   << "";
        // Only the plain scheme is dropped.
        QTest::newRow("https") << "https://192.168.9.1"
                               << "";
        QTest::newRow("ipv6") << "[::1]"
                              << "";
        // Not a valid IPv4 address, and it must not pass as a host name made of digits either.
        QTest::newRow("octet over 255") << "192.168.9.300"
                                        << "";
        // Some address parsers accept three parts and fill in the fourth; here all four are
        // required.
        QTest::newRow("three parts") << "192.168.9"
                                     << "";
        // Ports run from 1 to 65535; this row and the next sit just outside both ends.
        QTest::newRow("port zero") << "192.168.9.1:0"
                                   << "";
        QTest::newRow("port too large") << "192.168.9.1:65536"
                                        << "";
        // Blanks are trimmed at the ends but not removed from the middle.
        QTest::newRow("blank inside") << "192.168 .9.1"
                                      << "";
        QTest::newRow("empty label") << "tavrin..lan"
                                     << "";
        QTest::newRow("hyphen at the edge") << "-tavrin.lan"
                                            << "";
        // Nothing is left after trimming.
        QTest::newRow("empty") << "   "
                               << "";
    }
    void hostOf() {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        const std::optional<QString> got = TavrinProbe::hostOf(typed);
        // A refusal is turned into an empty string to match the empty host of the refused rows.
        QCOMPARE(got.value_or(QString()), host);
    }
};

// Runs without a GUI; the moc include below is needed because the class is declared in this .cpp.
MIRVALO_TEST_GUILESS_MAIN(TestTavrinInfo)
#include "test_tavrin_info.moc"
