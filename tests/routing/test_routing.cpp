/*
 * Checks how typed site, service and application choices become stored settings and how sites and
 * services then become JSON routing rules. The first tests take host normalisation and the service
 * catalogue alone; later ones drive a RoutingController on the settings of a fresh TestPlatform,
 * so no stored value passes between tests. A site is kept in the spelling the user typed, in lower
 * case, but compared by its normalised host, and that host is what the rules contain. The rules
 * tests put a RoutingController and a ParentalController on one platform and compare the built
 * text character by character with fragments joined in rule order.
 */
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_rules.h"
#include "routing/routing_services.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

// Lets a RouteMode travel in a QVariant, which is how addColumn and QFETCH carry row values. The
// macro has to stand outside every namespace and before the first such use.
Q_DECLARE_METATYPE(mirvalo::RouteMode)

using namespace mirvalo;

namespace {

// Gives the compact form, without spaces or line breaks, because the tests compare it character by
// character with the text in the settings: a and b give ["a","b"].
QString json(const QStringList& list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// Off leaves the control disabled, open puts the clock inside the allowed hours and closed puts it
// outside them.
enum class Parental { off, open, closed };

// Parental control with one blocked site and weekday hours 22:00-07:00 (UTC+3); the test clock
// stands at Monday 12:00 UTC (15:00 there, closed) or 20:00 UTC (23:00 there, open).
void setParental(ParentalController& pc, test::TestPlatform& tp, Parental state) {
    tp.clock.set(QDateTime(QDate(2026, 6, 1), QTime(state == Parental::open ? 20 : 12, 0), Qt::UTC));
    // The end is earlier than the start, so the span runs over midnight: 23:00 lies inside it,
    // 15:00 does not.
    const QJsonObject schedule{
        {QStringLiteral("weekdays"), QJsonObject{{QStringLiteral("from"), QStringLiteral("22:00")},
                                                 {QStringLiteral("to"), QStringLiteral("07:00")}}}};
    // Schedule and blocked host are sent even when the state is off, so those rows also show that
    // neither yields a rule while enabled is false.
    pc.applyServer(QJsonObject{{QStringLiteral("ok"), true},
                               {QStringLiteral("enabled"), state != Parental::off},
                               {QStringLiteral("schedule"), schedule},
                               {QStringLiteral("block_hosts"), QJsonArray{QStringLiteral("games.example")}}});
}

// The fragments from here on carry their own commas: kHead and the parental ones end in one, kAds
// has none, kSites has one at both ends and the smart tails start with one. The parental part or
// the tail can thus be left out and the array stays valid. In the raw strings the doubled
// backslash is JSON escaping for a single one in the regular expression.
const char* const kHead =
    R"({"type":"field","ip":["geoip:private"],"outboundTag":"direct"},)"
    R"({"type":"field","domain":["domain:mos.ru","domain:emias.info","regexp:^([a-z0-9-]+\\.)*mosmetro\\.ru$"],)"
    R"("outboundTag":"direct"},)";
// Rules are tried from the top and the first match decides. The API host therefore gets its proxy
// rule ahead of the blocks and stays reachable even if a block would match it too.
const char* const kParentalOpen =
    R"({"type":"field","domain":["full:api.example.net"],"outboundTag":"proxy"},)"
    R"({"type":"field","domain":["domain:games.example"],"outboundTag":"block"},)"
    R"({"type":"field","network":"udp","port":"443","outboundTag":"block"},)";
// No rule names games.example here, because the last one blocks all TCP and UDP that got past the
// rules above it. DNS on port 53 and the two ru rules have to come before it to have any effect.
// Rules that follow, such as kAds, are still written out.
const char* const kParentalClosed =
    R"({"type":"field","domain":["full:api.example.net"],"outboundTag":"proxy"},)"
    R"({"type":"field","network":"tcp,udp","port":"53","outboundTag":"direct"},)"
    R"({"type":"field","domain":["geosite:category-ru"],"outboundTag":"direct"},)"
    R"({"type":"field","ip":["geoip:ru"],"outboundTag":"direct"},)"
    R"({"type":"field","network":"tcp,udp","outboundTag":"block"},)";
const char* const kAds = R"({"type":"field","domain":["geosite:category-ads-all"],"outboundTag":"block"})";
// The direct rule holds example.org alone although rules() also adds nodot: an entry without a
// valid host name puts nothing into the rules. The proxy rule takes oneme.ru, which is why the
// service rule after it is left with max.ru.
const char* const kSites =
    R"(,{"type":"field","domain":["domain:example.org"],"outboundTag":"direct"},)"
    R"({"type":"field","domain":["domain:vpn.example.com","domain:oneme.ru"],"outboundTag":"proxy"},)";
// Smart tail without Russia access: ru names and addresses go direct, and the remaining traffic
// gets no rule of its own.
const char* const kSmartDirect =
    R"(,{"type":"field","domain":["geosite:category-ru"],"outboundTag":"direct"},)"
    R"({"type":"field","ip":["geoip:ru"],"outboundTag":"direct"})";
// With Russia access the directions turn round: ru names and addresses take the proxy, and a
// catch-all sends the rest direct. The catch-all has to be last, or it would swallow the two rules
// above it.
const char* const kSmartRussiaAccess =
    R"(,{"type":"field","domain":["geosite:category-ru"],"outboundTag":"proxy"},)"
    R"({"type":"field","ip":["geoip:ru"],"outboundTag":"proxy"},)"
    R"({"type":"field","network":"tcp,udp","outboundTag":"direct"})";

} // namespace

// Qt Test calls the private slots as tests. A slot whose name ends in _data only fills rows for
// the slot named without that ending, which then runs once per row.
class TestRouting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An entry that cannot be a host is dropped without an error, so an empty expected list means
    // that every input of the row was refused.
    void normalize_data() {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("hosts");
        QTest::newRow("scheme, capitals, port, path, query")
            << QStringList{QStringLiteral("  HTTPS://WWW.Example.COM:8443/a/b?q=1 ")}
            << QStringList{QStringLiteral("www.example.com")};
        QTest::newRow("query without path")
            << QStringList{QStringLiteral("example.com?x=y")} << QStringList{QStringLiteral("example.com")};
        QTest::newRow("wildcard and trailing dots")
            << QStringList{QStringLiteral("*.example.org.."), QStringLiteral(".sub.example.net")}
            << QStringList{QStringLiteral("example.org"), QStringLiteral("sub.example.net")};
        QTest::newRow("no dot") << QStringList{QStringLiteral("localhost")} << QStringList{};
        QTest::newRow("bracketed IPv6")
            << QStringList{QStringLiteral("[2001:db8::1]"), QStringLiteral("http://[::1]:80/")}
            << QStringList{};
        // One bad character refuses the whole entry. Nothing is cut out to make it fit: the last
        // input does not come back as x.com.
        QTest::newRow("invalid characters")
            << QStringList{QStringLiteral("exa mple.com"), QStringLiteral("a_b.com"),
                           QStringLiteral("<b>x</b>.com"), QStringLiteral("x.com\"onload=1")}
            << QStringList{};
        // The first two inputs differ in capitals, scheme and path but give the same xn-- name, so
        // three inputs yield two hosts.
        QTest::newRow("national scripts as their xn-- form")
            << QStringList{QStringLiteral("Пример.РФ"), QStringLiteral("https://ПРИМЕР.рф/путь?q=1"),
                           QStringLiteral("*.bücher.de")}
            << QStringList{QStringLiteral("xn--e1afmkfd.xn--p1ai"), QStringLiteral("xn--bcher-kva.de")};
        // U+200F, U+202E and U+200D do not show on screen, so a name holding one can look like
        // another name. Such an entry is refused, not stripped: the first two inputs must not turn
        // into example.com.
        QTest::newRow("direction marks and invisible characters")
            << QStringList{QStringLiteral("exam") + QChar(0x200F) + QStringLiteral("ple.com"),
                           QChar(0x202E) + QStringLiteral("example.com"),
                           QStringLiteral("приме") + QChar(0x200D) + QStringLiteral("р.рф")}
            << QStringList{};
        // DNS limits a label to 63 characters and a name to 253. The 64-letter label is one over.
        // In the last input each 60-letter label is legal, but 5 × 61 + 3 = 308 characters are too
        // many for the whole name.
        QTest::newRow("not a host name")
            << QStringList{QStringLiteral("a..b.com"),
                           QStringLiteral("-a.com"),
                           QStringLiteral("a-.com"),
                           QString(64, QLatin1Char('a')) + QStringLiteral(".com"),
                           QString(100'000, QLatin1Char('a')) + QStringLiteral(".com"),
                           (QString(60, QLatin1Char('a')) + QLatin1Char('.')).repeated(5) +
                               QStringLiteral("com")}
            << QStringList{};
        // The limits themselves still pass: a label of 63 letters, and a name of 4 × 63 + 1 = 253
        // characters.
        QTest::newRow("longest label and name")
            << QStringList{QString(63, QLatin1Char('a')) + QStringLiteral(".com"),
                           (QString(62, QLatin1Char('b')) + QLatin1Char('.')).repeated(4) +
                               QStringLiteral("c")}
            << QStringList{QString(63, QLatin1Char('a')) + QStringLiteral(".com"),
                           (QString(62, QLatin1Char('b')) + QLatin1Char('.')).repeated(4) +
                               QStringLiteral("c")};
        // The wildcard entry belongs here because nothing is left once its prefix is removed.
        QTest::newRow("empty and blank")
            << QStringList{QString(), QStringLiteral("   "), QStringLiteral("*.")} << QStringList{};
        // Repeats are looked for after normalising, when all three inputs have become a.ru.
        QTest::newRow("repeats kept once")
            << QStringList{QStringLiteral("a.ru"), QStringLiteral("A.RU/"), QStringLiteral("https://a.ru")}
            << QStringList{QStringLiteral("a.ru")};
        // An IPv4 address passes as a host, unlike the bracketed IPv6 forms above; only its port
        // is cut.
        QTest::newRow("IPv4 with port")
            << QStringList{QStringLiteral("10.0.0.1:8080")} << QStringList{QStringLiteral("10.0.0.1")};
    }
    void normalize() {
        QFETCH(QStringList, input);
        QFETCH(QStringList, hosts);
        QCOMPARE(normalizeHosts(input), hosts);
    }

    void catalogue() {
        QStringList ids;
        QList<int> counts;
        for (const RouteService& s : routeServices()) {
            ids << s.id;
            counts << int(s.domains.size());
            // A list equal to its own normalised form is already lower case, in xn-- form and free
            // of repeats, so a catalogue entry spelt any other way fails here.
            QCOMPARE(normalizeHosts(s.domains), s.domains);
        }
        QCOMPARE(ids, (QStringList{"gov", "banks", "yandex", "taxi", "carsharing", "travel", "vk", "market",
                                   "mobile", "video", "max"}));
        // The counts stand in the order of the ids above, from gov with 6 to max with 2. The sizes
        // of taxi and carsharing, 11 and 7, are used again in serviceDomainsDropRepeats, so a
        // change to either list touches both tests.
        QCOMPARE(counts, (QList<int>{6, 12, 7, 11, 7, 18, 10, 9, 5, 5, 2}));
        const RouteService& max = routeServices().last();
        // One and the same object gives both titles, so title() picks its text when called, from
        // the language active at that moment.
        setActiveLanguageCode(QStringLiteral("en"));
        QCOMPARE(max.title(), QStringLiteral("MAX messenger"));
        setActiveLanguageCode(QStringLiteral("ru"));
        QCOMPARE(max.title(), QStringLiteral("Мессенджер MAX"));
    }

    void serviceDomainsDropRepeats() {
        const QStringList both = serviceDomains({QStringLiteral("carsharing"), QStringLiteral("taxi")});
        QCOMPARE(both.count(QStringLiteral("yandex.ru")), 1);
        QCOMPARE(both.first(), QStringLiteral("yandex.ru"));
        // taxi has 11 domains and carsharing 7; three of the 18 are repeats, so 15 remain.
        QCOMPARE(both.size(), 11 + 7 - 3);
        // An id that the catalogue does not hold adds nothing and raises no error.
        QVERIFY(serviceDomains({QStringLiteral("unknown")}).isEmpty());
    }

    void apiHosts() {
        ServiceEndpoints e;
        // Scheme, port and path are dropped, text that is no URL is skipped, and the hosts keep
        // the order of the bases. An IP address counts as a host.
        e.apiBases = {QStringLiteral("https://a.example.net/vpnapi"), QStringLiteral("not a url"),
                      QStringLiteral("http://127.0.0.1:8080/q-feed")};
        QCOMPARE(apiHostsOf(e), (QStringList{QStringLiteral("a.example.net"), QStringLiteral("127.0.0.1")}));
        // The ready-made list has to equal what apiHostsOf draws from default-constructed
        // endpoints, so changing a default endpoint changes both together.
        QCOMPARE(kApiHosts(), apiHostsOf(ServiceEndpoints{}));
        QCOMPARE(kApiHosts().size(), 3);
    }

    // Chips show an application as the Start menu names it; the lists keep the identifier.
    void appNames_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("shown");
        QTest::newRow("picked with its name") << "Telegram.Desktop"
                                              << "Telegram"
                                              << "Telegram";
        // With no name remembered, a path is shown as its last part without the extension.
        QTest::newRow("a path never picked here")
            << R"({6D809377-6AF0-444B-8957-A3773F02200E}\VideoLAN\VLC\vlc.exe)"
            << ""
            << "vlc";
        // Only a path is shortened: the part after the dot in a plain identifier is not taken for
        // a file extension.
        QTest::newRow("an identifier never picked here") << "Valve.Steam"
                                                         << ""
                                                         << "Valve.Steam";
    }
    void appNames() {
        QFETCH(QString, id);
        QFETCH(QString, remembered);
        QFETCH(QString, shown);
        test::TestPlatform tp;
        RoutingController rc(tp.settings);
        // Two of the rows pass an empty name. It must not count as a remembered one, or the chip
        // would be blank where the fallback is expected.
        rc.rememberAppName(id, remembered);
        rc.addApp(id, false);
        QCOMPARE(rc.appsDirect(), QStringList{id});
        QCOMPARE(rc.appName(id), shown);
        // The second controller finds the remembered name in the settings although load() is not
        // called on it.
        QCOMPARE(RoutingController(tp.settings).appName(id), shown); // kept across starts
    }

    void loadMigratesBanks() {
        test::TestPlatform tp;
        // sber and tbank are not ids in the catalogue. load() takes both out and appends a single
        // banks, so video, which stood between them, ends up first.
        tp.settings.setString(RoutingController::kServicesDirectKey, json({"sber", "video", "tbank"}));
        tp.settings.setString(RoutingController::kModeKey, QStringLiteral("all"));
        RoutingController rc(tp.settings);
        // The spy is attached before load(), which has to report the new mode and the migrated
        // list with one signal, not one for each.
        QSignalSpy spy(&rc, &RoutingController::changed);
        rc.load();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(rc.mode(), RouteMode::allVpn);
        QCOMPARE(rc.servicesDirect(), (QStringList{"video", "banks"}));
        // The migrated list is also written back, so the settings no longer hold the two replaced
        // ids.
        QCOMPARE(*tp.settings.string(RoutingController::kServicesDirectKey), json({"video", "banks"}));
    }

    void loadToleratesBadValues() {
        test::TestPlatform tp;
        // Each key is damaged in its own way: a cut-off array and an object both load as empty
        // lists, while a number inside a valid array becomes its text, 5.
        tp.settings.setString(RoutingController::kSitesVpnKey, QStringLiteral("[\"a.ru\""));
        tp.settings.setString(RoutingController::kSitesDirectKey, QStringLiteral("{\"a\":1}"));
        tp.settings.setString(RoutingController::kAppsVpnKey, QStringLiteral("[\"x.exe\", 5]"));
        // The stored mode is matched with exact case. ALL is not the all that loadMigratesBanks
        // reads, so the mode is smart.
        tp.settings.setString(RoutingController::kModeKey, QStringLiteral("ALL"));
        RoutingController rc(tp.settings);
        rc.load();
        QCOMPARE(rc.mode(), RouteMode::smart);
        QVERIFY(rc.sitesVpn().isEmpty());
        QVERIFY(rc.sitesDirect().isEmpty());
        QCOMPARE(rc.appsVpn(), (QStringList{"x.exe", "5"}));
        // Nothing is written back until the user changes something.
        QCOMPARE(*tp.settings.string(RoutingController::kSitesVpnKey), QStringLiteral("[\"a.ru\""));
    }

    void sitesMoveBetweenLists() {
        test::TestPlatform tp;
        RoutingController rc(tp.settings);
        QSignalSpy spy(&rc, &RoutingController::changed);
        rc.addSite(QStringLiteral(" Example.COM "), true);
        rc.addSite(QStringLiteral("example.com"), false);
        rc.addSite(QStringLiteral("   "), true);
        // Three adds give two signals: the first adds the site, the second moves it to the direct
        // list, and the blank one changes nothing.
        QCOMPARE(spy.count(), 2);
        QVERIFY(rc.sitesVpn().isEmpty());
        QCOMPARE(rc.sitesDirect(), QStringList{"example.com"});
        // A list that becomes empty is stored as an empty array; its key is not removed.
        QCOMPARE(*tp.settings.string(RoutingController::kSitesVpnKey), QStringLiteral("[]"));
        QCOMPARE(*tp.settings.string(RoutingController::kSitesDirectKey), json({"example.com"}));
        rc.removeSite(QStringLiteral("example.com"));
        QVERIFY(rc.sitesDirect().isEmpty());

        // Application identifiers are trimmed like sites but keep their capitals, and an add to
        // one list likewise takes the entry out of the other.
        rc.addApp(QStringLiteral(" Telegram.exe "), false);
        rc.addApp(QStringLiteral("Telegram.exe"), true);
        QCOMPARE(rc.appsVpn(), QStringList{"Telegram.exe"});
        QVERIFY(rc.appsDirect().isEmpty());

        rc.setService(QStringLiteral("vk"), true);
        rc.setService(QStringLiteral("max"), true);
        rc.setService(QStringLiteral("vk"), false);
        QCOMPARE(*tp.settings.string(RoutingController::kServicesDirectKey), json({"max"}));
        rc.setMode(RouteMode::allVpn);
        // allVpn is stored under the word all, the same one that load() turns back into this mode.
        QCOMPARE(*tp.settings.string(RoutingController::kModeKey), QStringLiteral("all"));
    }

    void pasteSplits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("blanks, line breaks, commas, semicolons")
            << QStringLiteral(" a.ru  b.ru\n\nC.ru,d.ru ;e.ru\r\n\tf.ru ")
            << QStringList{"a.ru", "b.ru", "c.ru", "d.ru", "e.ru", "f.ru"};
        QTest::newRow("the same host spelt twice: the later spelling")
            << QStringLiteral("https://Example.com/a example.com") << QStringList{"example.com"};
        // Such entries stay in the list although normalizeHosts would drop them; rules() shows
        // with nodot that they give no rule.
        QTest::newRow("entries that are no host kept as typed")
            << QStringLiteral("nodot <b>x</b>") << QStringList{"nodot", "<b>x</b>"};
        QTest::newRow("only separators") << QStringLiteral(" ,; \n") << QStringList{};
    }
    void pasteSplits() {
        QFETCH(QString, text);
        QFETCH(QStringList, stored);
        test::TestPlatform tp;
        RoutingController rc(tp.settings);
        QSignalSpy spy(&rc, &RoutingController::changed);
        rc.addSite(text, true);
        QCOMPARE(rc.sitesVpn(), stored);
        // A paste is one change however many entries it holds: six sites still make one signal and
        // one write. Text with nothing but separators makes neither.
        QCOMPARE(spy.count(), stored.isEmpty() ? 0 : 1);
        QCOMPARE(tp.settings.writes, stored.isEmpty() ? 0 : 1);
    }

    // Ten thousand sites in one paste: one change, one write for each list it changed.
    void tenThousandPasted() {
        test::TestPlatform tp;
        RoutingController rc(tp.settings);
        // Puts one host into the other list beforehand, so that the paste below has to change both
        // lists at once.
        rc.addSite(QStringLiteral("site0.example"), false);
        QStringList lines;
        for (int i = 0; i < 10'000; ++i) {
            lines << QStringLiteral("https://Site%1.example/page").arg(i);
        }
        QSignalSpy spy(&rc, &RoutingController::changed);
        // The add above has already written, so only the difference from this count belongs to the
        // paste.
        const int writes = tp.settings.writes;
        rc.addSite(lines.join(QLatin1Char('\n')), true);
        QCOMPARE(spy.count(), 1);
        // One write is for the VPN list, which grew, and one for the direct list, which lost
        // site0.example.
        QCOMPARE(tp.settings.writes - writes, 2);
        QCOMPARE(rc.sitesVpn().size(), 10'000);
        QCOMPARE(rc.sitesVpn().first(), QStringLiteral("https://site0.example/page"));
        // The direct entry named the same host.
        QVERIFY(rc.sitesDirect().isEmpty());
    }

    // An append extends the stored text: after every kind of change it is still the whole list's.
    void storedTextFollowsEveryChange() {
        test::TestPlatform tp;
        // a.ru and A.ru name the same host, and load() keeps both as they were stored. The quotes
        // and the Cyrillic name test the escaping: text extended by an append has to equal what
        // serialising the whole list would give.
        tp.settings.setString(RoutingController::kSitesVpnKey,
                              json({"a.ru", "A.ru", "say \"hi\".ru", "дом.рф"}));
        RoutingController rc(tp.settings);
        rc.load();
        const auto stored = [&] {
            QCOMPARE(*tp.settings.string(RoutingController::kSitesVpnKey), json(rc.sitesVpn()));
            // The direct key is absent until that list first changes, and an absent key stands for
            // an empty list.
            QCOMPARE(tp.settings.string(RoutingController::kSitesDirectKey).value_or(json({})),
                     json(rc.sitesDirect()));
        };
        rc.addSite(QStringLiteral("b.ru"), true);
        stored();
        // The blank and the tab split this into three entries. Backslashes are no separators but
        // have to be escaped when the text is extended.
        rc.addSite(QStringLiteral("c.ru \\back\\slash.ru\tпочта.рф"), true);
        stored();
        // A single link takes both a.ru and A.ru out of the VPN list, because entries are compared
        // by host and not by spelling.
        rc.addSite(QStringLiteral("https://A.ru/x"), false);
        QCOMPARE(rc.sitesVpn(),
                 (QStringList{"say \"hi\".ru", "дом.рф", "b.ru", "c.ru", "\\back\\slash.ru", "почта.рф"}));
        stored();
        // b.ru leaves from the middle of the list, so the add that follows must extend text
        // already rebuilt without it.
        rc.removeSite(QStringLiteral("b.ru"));
        rc.addSite(QStringLiteral("d.ru"), true);
        stored();
        rc.addSite(QStringLiteral("b.ru"), false);
        // The direct list holds the link and then b.ru at this point. With the link gone, a.ru is
        // appended after b.ru, which gives the order expected below.
        rc.removeSite(QStringLiteral("https://a.ru/x"));
        rc.addSite(QStringLiteral("a.ru"), false);
        QCOMPARE(rc.sitesDirect(), (QStringList{"b.ru", "a.ru"}));
        stored();
    }

    // A long list is stored in pieces, so that an add writes one small text: every piece a JSON
    // array, read in order up to the first absent key, and together always the whole list. A list
    // stored whole under its key by older versions loads as it is and is not written again.
    void longListsStoredInPieces() {
        test::TestPlatform tp;
        const QString key = RoutingController::kSitesVpnKey;
        // Reads the pieces straight from the settings, without the controller. The first lies
        // under the plain key and the next ones under the key with _2, _3 and so on, so a gap in
        // the numbers would hide what comes after it.
        const auto pieces = [&] {
            QList<QStringList> out;
            for (int i = 1;; ++i) {
                const auto text = tp.settings.string(i == 1 ? key : key + QStringLiteral("_%1").arg(i));
                if (!text) {
                    return out;
                }
                QStringList piece;
                for (const QJsonValue& v : QJsonDocument::fromJson(text->toUtf8()).array()) {
                    piece << v.toString();
                }
                out << piece;
            }
        };
        const auto whole = [](const QList<QStringList>& list) {
            QStringList all;
            for (const QStringList& piece : list) {
                all << piece;
            }
            return all;
        };
        // 1200 entries under one key are more than kPiece, which makes the first piece an
        // oversized one.
        QStringList old;
        for (int i = 0; i < 1200; ++i) {
            old << QStringLiteral("old%1.example").arg(i);
        }
        const QString oldText = json(old);
        tp.settings.setString(key, oldText);
        RoutingController rc(tp.settings);
        rc.load();
        QCOMPARE(rc.sitesVpn(), old);

        // One at a time: one write each, of the last piece only.
        QStringList expected = old;
        for (int i = 0; i < 1100; ++i) {
            const int writes = tp.settings.writes;
            const QString site = QStringLiteral("new%1.example").arg(i);
            rc.addSite(site, true);
            expected << site;
            // This holds for every add, including one that finds the last piece full and has to
            // start another.
            QCOMPARE(tp.settings.writes - writes, 1);
        }
        // The oversized first piece is already full, so new sites go into pieces of their own and
        // its text stays untouched.
        QCOMPARE(*tp.settings.string(key), oldText);
        QList<QStringList> stored = pieces();
        // The four are the 1200 old entries, two full pieces of new sites and the remainder; if
        // kPiece were 500, the remainder would be 1100 - 1000 = 100. The number 1100 suits a
        // kPiece from 367 to 549 only: at 550 the new sites would fill just two pieces, so another
        // size needs another loop count.
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored.last().size(), 1100 - 2 * int(SiteList::kPiece));
        QCOMPARE(whole(stored), expected);

        // A removal in the middle, a whole piece emptied (the pieces after it move up), a move to
        // the other list: what is stored is the list, and a new start reads it back.
        const auto check = [&] {
            QCOMPARE(rc.sitesVpn(), expected);
            QCOMPARE(whole(pieces()), expected);
            RoutingController again(tp.settings);
            again.load();
            QCOMPARE(again.sitesVpn(), expected);
            QCOMPARE(again.sitesDirect(), rc.sitesDirect());
        };
        rc.removeSite(QStringLiteral("old600.example"));
        expected.removeAll(QStringLiteral("old600.example"));
        check();
        // The first kPiece new sites are exactly the second piece. Emptying it must close the gap,
        // or reading would stop there; three pieces are left.
        for (int i = 0; i < int(SiteList::kPiece); ++i) {
            const QString site = QStringLiteral("new%1.example").arg(i);
            rc.removeSite(site);
            expected.removeAll(site);
        }
        check();
        QCOMPARE(pieces().size(), 3);
        // The link is spelt differently from the stored entry but names the same host, so
        // new999.example has to leave the VPN list.
        rc.addSite(QStringLiteral("https://New999.example/x"), false);
        expected.removeAll(QStringLiteral("new999.example"));
        check();
        rc.addSite(QStringLiteral("after.example"), true);
        expected << QStringLiteral("after.example");
        check();
        for (const QString& site : QStringList(expected)) {
            rc.removeSite(site);
        }
        expected.clear();
        check();
        // One empty array under the plain key is all that remains; the numbered keys are gone.
        QCOMPARE(pieces(), QList<QStringList>{QStringList{}});
    }

    // However a host is spelt, it sits in one list only.
    void sameHostNeverInBothLists_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("link, then bare")
            << QStringLiteral("https://Example.com/a") << QStringLiteral("example.com");
        QTest::newRow("bare, then wildcard")
            << QStringLiteral("example.com") << QStringLiteral("*.EXAMPLE.com.");
        QTest::newRow("national script, then its xn-- form")
            << QStringLiteral("Пример.РФ") << QStringLiteral("xn--e1afmkfd.xn--p1ai");
    }
    void sameHostNeverInBothLists() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        test::TestPlatform tp;
        RoutingController rc(tp.settings);
        rc.addSite(QStringLiteral("other.org"), true);
        rc.addSite(first, true);
        rc.addSite(second, false);
        QCOMPARE(rc.sitesVpn(), QStringList{"other.org"});
        // The list keeps the typed spelling in lower case, wildcard and trailing dot included,
        // although hosts are compared in normalised form.
        QCOMPARE(rc.sitesDirect(), QStringList{second.trimmed().toLower()});
        // Adding the same host to the list it is already in replaces the entry with the newer
        // spelling and does not add a second one.
        rc.addSite(first, false);
        QCOMPARE(rc.sitesDirect(), QStringList{first.toLower()});
    }

    // The parent types links and national scripts; the child's rules block their host names.
    void blockedSitesNormalised() {
        test::TestPlatform tp;
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        // No schedule is sent, so no closed-hours rules can appear and the result shows the
        // blocked hosts alone.
        pc.applyServer(QJsonObject{
            {QStringLiteral("ok"), true},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("block_hosts"),
             QJsonArray{QStringLiteral("https://YouTube.com/watch?v=1"), QStringLiteral("Пример.РФ"),
                        QStringLiteral("youtube.com"), QStringLiteral("nodot")}}});
        // The link and the bare youtube.com fall together into one domain, and nodot is dropped.
        // With an empty API host list there is also no proxy rule at the head, unlike
        // kParentalOpen.
        QCOMPARE(
            QString::fromStdString(buildParentalRules(pc, {}).dump()),
            QStringLiteral(
                R"([{"type":"field","domain":["domain:youtube.com","domain:xn--e1afmkfd.xn--p1ai"],)"
                R"("outboundTag":"block"},{"type":"field","network":"udp","port":"443","outboundTag":"block"}])"));
    }

    void rules_data() {
        QTest::addColumn<RouteMode>("mode");
        QTest::addColumn<bool>("russiaAccess");
        // Carried as an int because only RouteMode is declared as a metatype here; rules() casts
        // it back.
        QTest::addColumn<int>("parental");
        QTest::addColumn<QString>("rules");
        const struct {
            Parental state;
            const char* name;
            const char* rules;
        } parentalStates[] = {{Parental::off, "off", ""},
                              {Parental::open, "open", kParentalOpen},
                              {Parental::closed, "closed", kParentalClosed}};
        // Two modes, two settings of Russia access and three parental states give 12 rows. Only
        // smart mode adds a tail; in allVpn the text ends after the service rule.
        for (const RouteMode mode : {RouteMode::smart, RouteMode::allVpn}) {
            for (const bool russiaAccess : {false, true}) {
                for (const auto& p : parentalStates) {
                    QString rules = QStringLiteral("[") + QLatin1String(kHead) + QLatin1String(p.rules) +
                                    QLatin1String(kAds) + QLatin1String(kSites);
                    // The selected service follows the Russia access setting: its domain goes
                    // direct normally and through the proxy when access is on.
                    rules +=
                        QStringLiteral(R"({"type":"field","domain":["domain:max.ru"],"outboundTag":"%1"})")
                            .arg(russiaAccess ? "proxy" : "direct");
                    if (mode == RouteMode::smart) {
                        rules += QLatin1String(russiaAccess ? kSmartRussiaAccess : kSmartDirect);
                    }
                    rules += QLatin1Char(']');
                    // Row names read like "smart, Russia access, parental open".
                    QTest::addRow("%s%s, parental %s", mode == RouteMode::smart ? "smart" : "allVpn",
                                  russiaAccess ? ", Russia access" : "", p.name)
                        << mode << russiaAccess << int(p.state) << rules;
                }
            }
        }
    }
    void rules() {
        QFETCH(RouteMode, mode);
        QFETCH(bool, russiaAccess);
        QFETCH(int, parental);
        QFETCH(QString, rules);
        test::TestPlatform tp;
        RoutingController rc(tp.settings);
        rc.setMode(mode);
        // Scheme, capitals, port and path have to vanish on the way, since kSites expects plain
        // example.org.
        rc.addSite(QStringLiteral("HTTPS://Example.ORG:8080/path"), false);
        rc.addSite(QStringLiteral("nodot"), false);
        rc.addSite(QStringLiteral("vpn.example.com"), true);
        // Also a domain of the selected service: the user's VPN choice wins.
        rc.addSite(QStringLiteral("oneme.ru"), true);
        rc.setService(QStringLiteral("max"), true);
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        setParental(pc, tp, Parental(parental));
        QCOMPARE(pc.enabled(), Parental(parental) != Parental::off);
        // Confirms that clock and schedule gave the intended state before any text is compared.
        // allowedNow() is looked at only while the control is enabled.
        if (pc.enabled()) {
            QCOMPARE(pc.allowedNow(), Parental(parental) == Parental::open);
        }
        const RulesText built = buildRoutingRules(rc, pc, russiaAccess, {QStringLiteral("api.example.net")});
        QCOMPARE(QString::fromStdString(built.json), rules);
    }

    void allVpnWithNothingChosen() {
        test::TestPlatform tp;
        RoutingController rc(tp.settings);
        rc.setMode(RouteMode::allVpn);
        // This controller never gets a server answer, and then it contributes no rules. With no
        // sites or services chosen either, their rules are left out altogether and not written
        // with empty domain lists.
        ParentalController pc(tp.settings, tp.clock, tp.timing);
        const RulesText built = buildRoutingRules(rc, pc, false, {QStringLiteral("api.example.net")});
        QCOMPARE(QString::fromStdString(built.json),
                 QStringLiteral("[") + QLatin1String(kHead) + QLatin1String(kAds) + QStringLiteral("]"));
    }
};

// Supplies main() for the test class. The moc include below is needed because a Q_OBJECT class is
// defined in a .cpp file.
MIRVALO_TEST_GUILESS_MAIN(TestRouting)
#include "test_routing.moc"
