// What the diagnostic journal keeps of addresses and host names.
#include "diag/diag_log.h"
#include "support/test_main.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace mirvalo;

// Checks the redaction of journal text in two ways. A table pairs input with the exact expected
// output and covers IPv4, IPv6, host names and account or device ids, with many rows set on both
// sides of a rule's edge so that over-redaction fails as well as a leak. A second test then
// compares the IPv4 matching with a regular expression on generated text. Everything goes through
// the static DiagLog::redact, so no journal, clock or settings are needed.
class TestRedact : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void redacts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Taking both texts as QString keeps the streamed types equal to the declared columns,
        // which Qt Test requires.
        const auto row = [](const char* name, const QString& text, const QString& expected) {
            QTest::newRow(name) << text << expected;
        };
        // IPv4
        row("public and private", u"from 203.0.113.7 to 10.0.0.1"_qs, u"from <ip> to 10.0.0.1"_qs);
        row("172.32 is public", u"172.32.0.1"_qs, u"<ip>"_qs);
        // The private block 172.16/12 ends at 172.31, so 172.32 in the row above is already
        // public. The shared block 100.64/10 likewise ends at 100.127.
        row("172.16/12 is private", u"172.31.255.1 172.16.0.9"_qs, u"172.31.255.1 172.16.0.9"_qs);
        row("shared address space", u"100.64.0.1 100.127.1.1 100.128.0.1"_qs,
            u"100.64.0.1 100.127.1.1 <ip>"_qs);
        row("loopback and home networks", u"127.0.0.1 192.168.9.1 192.169.0.1"_qs,
            u"127.0.0.1 192.168.9.1 <ip>"_qs);
        row("route masks", u"mask 255.255.255.0 net 0.0.0.0 128.0.0.0 128.0.0.1"_qs,
            u"mask 255.255.255.0 net 0.0.0.0 128.0.0.0 <ip>"_qs);
        row("inside a Telegram network", u"91.108.57.10"_qs, u"91.108.57.10"_qs);
        row("next to a Telegram network", u"91.108.60.1"_qs, u"<ip>"_qs);
        row("other Telegram networks", u"149.154.175.50 91.105.193.1 185.76.151.9"_qs,
            u"149.154.175.50 91.105.193.1 185.76.151.9"_qs);
        row("service and resolvers", u"203.0.113.14 1.1.1.1 8.8.8.8 77.88.8.1 8.8.4.4"_qs,
            u"203.0.113.14 1.1.1.1 8.8.8.8 77.88.8.1 <ip>"_qs);
        row("next to a port", u"dial 203.0.113.7:443 ok"_qs, u"dial <ip>:443 ok"_qs);
        row("after punctuation, at the end", u"ip=203.0.113.7,peer=(198.51.100.9)"_qs,
            u"ip=<ip>,peer=(<ip>)"_qs);
        row("end of sentence", u"exit 203.0.113.7."_qs, u"exit <ip>."_qs);
        // Letters and underscores do not bound an address, so a matcher built on word boundaries
        // would leave these in the text.
        row("glued to a word", u"peer_93.184.216.34 id1.2.3.4 93.184.216.34_x 93.184.216.34rx"_qs,
            u"peer_<ip> id<ip> <ip>_x <ip>rx"_qs);
        // A neighbouring digit does bound it. A group of four digits rejects the whole match; it
        // is not trimmed to a shorter address with a digit left over.
        row("digits bound it", u"1193.184.216.34 93.184.216.3456"_qs, u"1193.184.216.34 93.184.216.3456"_qs);
        row("three parts is no address", u"version 1.2.3"_qs, u"version 1.2.3"_qs);
        // IPv6
        row("link-local", u"fe80::1"_qs, u"<ip6>"_qs);
        row("loopback", u"::1"_qs, u"::1"_qs);
        row("public with port", u"[2001:db8::42]:443"_qs, u"[<ip6>]:443"_qs);
        row("Telegram, any case", u"2001:b28:f23d:f001::a 2A0A:F280::1"_qs,
            u"2001:b28:f23d:f001::a 2A0A:F280::1"_qs);
        row("default half route", u"route 8000:: done"_qs, u"route 8000:: done"_qs);
        row("clock times stay", u"at 12:30:45"_qs, u"at 12:30:45"_qs);
        // Without any hex letter this looks like a long clock time, so the number of groups has to
        // decide.
        row("digits only, as the core prints it", u"remote [2001:4860:4802:32:1:2:3:15]:443"_qs,
            u"remote [<ip6>]:443"_qs);
        row("full form", u"2001:0db8:0000:0000:0000:ff00:0042:8329"_qs, u"<ip6>"_qs);
        row("compressed, digits only", u"via 2001:4860::8888 up"_qs, u"via <ip6> up"_qs);
        row("compressed at the start", u"::2:3:4"_qs, u"<ip6>"_qs);
        row("zone id", u"fe80::1c2b:3a4d%eth0 and fe80::1%12"_qs, u"<ip6> and <ip6>"_qs);
        // A mapped address becomes one mark as a whole, but whether it is replaced follows the
        // IPv4 rule, as the private one in the next row shows.
        row("IPv4-mapped", u"peer ::ffff:203.0.113.9"_qs, u"peer <ip6>"_qs);
        row("IPv4-mapped private stays", u"::ffff:10.0.0.1"_qs, u"::ffff:10.0.0.1"_qs);
        // The d of the key is a hex digit directly before a colon, yet it must not be drawn into
        // the address.
        row("after a key", u"uid:2001:db8::1, ip6=2001:db8::2."_qs, u"uid:<ip6>, ip6=<ip6>."_qs);
        row("Telegram in digits", u"2001:67c:4e8:1:2:3:4:5"_qs, u"2001:67c:4e8:1:2:3:4:5"_qs);
        row("two in a row", u"2001:db8::1,2001:db8::2"_qs, u"<ip6>,<ip6>"_qs);
        row("loopback in brackets", u"[::1]:8080"_qs, u"[::1]:8080"_qs);
        // Malformed runs are taken whole, so no group is left behind after the mark; only the full
        // stop of the sentence survives.
        row("a tail joined to a replaced address", u"::3::3.8 fe80::1:2:3:4:5:6:7:8 at fe80::1."_qs,
            u"<ip6> <ip6> at <ip6>."_qs);
        row("MAC address is none", u"mac 00:1a:2b:3c:4d:5e"_qs, u"mac 00:1a:2b:3c:4d:5e"_qs);
        row("time with fraction stays", u"12:30:45.123"_qs, u"12:30:45.123"_qs);
        // The d and the two colons of std:: would pass for a compressed address if the surrounding
        // letters were ignored.
        row("scope of a name stays", u"std::string Qt::UTC"_qs, u"std::string Qt::UTC"_qs);
        // Host names
        row("foreign host", u"GET example.org"_qs, u"GET <домен>"_qs);
        row("host with port", u"example.org:443"_qs, u"<домен>:443"_qs);
        row("file names", u"mcore.dll wintun.sys config.json main.go"_qs,
            u"mcore.dll wintun.sys config.json main.go"_qs);
        row("own domain and subdomain", u"mirvalo.com api.mirvalo.com"_qs, u"mirvalo.com api.mirvalo.com"_qs);
        // An own domain counts only from a label boundary to the end of the name, so neither a
        // longer first label nor a further suffix passes.
        row("look-alike of an own domain", u"notmirvalo.com mirvalo.com.evil.org"_qs, u"<домен> <домен>"_qs);
        row("punycode", u"xn--e1afmkfd.xn--p1ai www.xn--80adrobqk.xn--p1ai"_qs,
            u"<домен> www.xn--80adrobqk.xn--p1ai"_qs);
        row("Cyrillic domains", u"пример.рф сайт.мирвало.рф магазин.рус"_qs,
            u"<домен> сайт.мирвало.рф <домен>"_qs);
        row("national scripts under any domain",
            u"сайт.москва пример.com café.fr 例子.测试 пример.xn--p1ai"_qs,
            u"<домен> <домен> <домен> <домен> <домен>"_qs);
        // The ending must not stop at its shortest match, or the first name would leave letters
        // behind. A digit after the ending is not part of the host and stays.
        row("a longer Cyrillic domain", u"сайт.русский сайт.рф2"_qs, u"<домен> <домен>2"_qs);
        row("national file names and own domain stay", u"отчёт.txt журнал.log мирвало.рф www.МИРВАЛО.РФ"_qs,
            u"отчёт.txt журнал.log мирвало.рф www.МИРВАЛО.РФ"_qs);
        row("hosts glued to a word", u"peer_example.org example.org_1 x_сайт.москва"_qs,
            u"peer_<домен> <домен>_1 x_<домен>"_qs);
        row("only addresses and hosts", u"203.0.113.7 fe80::1 example.org пример.рф"_qs,
            u"<ip> <ip6> <домен> <домен>"_qs);
        // Account and device ids
        row("configuration URL",
            u"GET https://api.mirvalo.com/vpnapi/api/conf/xray?uid=8c1f0f5e-4d1b-4a53-9d2e-"
            u"3a1b2c3d4e5f&server_id=3&device_id=1a2b3c4d5e6f7a8b&platform=windows"_qs,
            u"GET https://api.mirvalo.com/vpnapi/api/conf/xray?uid=<id>&server_id=3&device_id=<id>&platform=windows"_qs);
        // The value u-42 is no UUID, so here the key alone marks it as an id; quotes and spacing
        // are untouched.
        row("ids in JSON", uR"({"uid": "u-42", "device_id":"1a2b3c4d5e6f7a8b", "node":"x"})"_qs,
            uR"({"uid": "<id>", "device_id":"<id>", "node":"x"})"_qs);
        row("UUID anywhere, any case", u"account 8C1F0F5E-4D1B-4A53-9D2E-3A1B2C3D4E5F signed in"_qs,
            u"account <id> signed in"_qs);
        // Keys have to match whole: uuid_count contains uid and valid ends in id, yet both keep
        // their values.
        row("other parameters stay", u"server_id=3 uuid_count=2 valid=1"_qs,
            u"server_id=3 uuid_count=2 valid=1"_qs);
        // Engine lines keep their wording.
        row("engine line", u"шлюз наружу = 192.168.1.1"_qs, u"шлюз наружу = 192.168.1.1"_qs);
        QString lone = u"x 203.0.113.7"_qs;
        // A lone half of a surrogate pair is invalid UTF-16, which can make a regular expression
        // fail on the entire text. It has to be replaced first so that the address after it is
        // still found.
        lone.prepend(QChar(0xD800));
        row("unpaired surrogate", lone, u"\uFFFDx <ip>"_qs);
    }
    void redacts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DiagLog::redact(text), expected);
    }

    // IPv4 addresses are matched by hand for speed; on random text the matcher agrees with the
    // pattern (?<!\d)(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})(?!\d). The digits never form a kept
    // address.
    void ipv4MatcherAgreesWithThePattern() {
        const QRegularExpression pattern(
            QStringLiteral(R"((?<!\d)(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})(?!\d))"));
        // Without 0, 1 and 5 none of the private ranges, masks or other kept addresses can arise,
        // so each match must become a mark.
        const QString digits = QStringLiteral("2346");
        const QString separators = QStringLiteral("....._/ x");
        // The fixed seed yields the same samples on every run, so a failure can be repeated.
        QRandomGenerator random(20261215);
        int withAddress = 0;
        for (int sample = 0; sample < 5000; ++sample) {
            QString text;
            // Runs of one to four digits between separators, mostly points.
            const int pieces = int(random.bounded(1, 16));
            // Even pieces are digits and odd ones separators, so a full address needs at least
            // seven of the up to fifteen pieces. Runs of four digits exercise the bounds on both
            // sides.
            for (int i = 0; i < pieces; ++i) {
                if (i % 2 == 0) {
                    for (int d = int(random.bounded(1, 5)); d > 0; --d) {
                        text += digits[int(random.bounded(int(digits.size())))];
                    }
                } else {
                    text += separators[int(random.bounded(int(separators.size())))];
                }
            }
            QString expected = text;
            expected.replace(pattern, QStringLiteral("<ip>"));
            withAddress += expected != text;
            QCOMPARE(DiagLog::redact(text), expected);
        }
        // Guards against an empty success: if the generator hardly ever formed an address, both
        // sides would agree on unchanged text and prove nothing.
        QVERIFY(withAddress > 300);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestRedact)
#include "test_redact.moc"
