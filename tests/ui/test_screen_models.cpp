// What the home and servers screens show, computed without a window.
#include "diag/diag_log.h"
#include "engine/vpn_status.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "ui/notify_groups.h"
#include "ui/screens/diag_send_model.h"
#include "ui/screens/diag_send_rules.h"
#include "ui/screens/home_model.h"
#include "ui/screens/home_rules.h"
#include "ui/screens/server_map.h"
#include "ui/screens/servers_model.h"

#include <QtTest>
#include <memory>
#include <vector>

using namespace mirvalo;

namespace {

QVariantMap server(int id, const QString& title, const QString& name = {}, const QString& region = {},
                   const QString& subtitle = {}) {
    // Goes through ServerItem and serverToMap, so the tests use the same map keys as the program.
    // `name` holds the server's code, such as "de", and `title` the text shown. Fields left out
    // stay empty.
    ServerItem s;
    s.id = id;
    s.title = title;
    s.name = name;
    s.region = region;
    s.subtitle = subtitle;
    return serverToMap(s);
}

// The rows in a short form: "# heading", "- note", "_gap", "id" or "id*" (locked) or "id+" (selected).
QStringList shape(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        const QString kind = row.value("kind").toString();
        if (kind == QLatin1String("heading")) {
            out << "# " + row.value("text").toString();
        } else if (kind == QLatin1String("note")) {
            out << "- " + row.value("text").toString();
        } else if (kind == QLatin1String("gap")) {
            out << "_" + row.value("size").toString();
        } else {
            // The id sits in the nested "server" map, while the lock and the selection are flags
            // of the row itself. A locked server 4 reads "4*" and a selected server 0 reads "0+".
            QString tile = QString::number(row.value("server").toMap().value("id").toInt());
            tile += row.value("locked").toBool() ? "*" : "";
            tile += row.value("selected").toBool() ? "+" : "";
            out << tile;
        }
    }
    return out;
}

} // namespace

// Two groups: `first` and the value derived from it, and `second` on its own.
class GroupProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(int first READ first NOTIFY firstChanged)
    Q_PROPERTY(int twice READ twice NOTIFY firstChanged)
    Q_PROPERTY(int second READ second NOTIFY secondChanged)
public:
    int first() const { return _first; }
    // Derived from `first` and announced by the same signal, so one change alters two properties
    // of the group and must still give one notification.
    int twice() const { return _first * 2; }
    int second() const { return _second; }
    // Both fields are written before the single notify() call, which then works out which of the
    // two groups to announce.
    void set(int first, int second) {
        _first = first;
        _second = second;
        _groups.notify();
    }

Q_SIGNALS:
    void firstChanged();
    void secondChanged();

private:
    int _first = 0;
    int _second = 0;
    // Takes the owner and one signal per group. The properties belong to a group through the
    // NOTIFY signal they name.
    NotifyGroups _groups{this, &GroupProbe::firstChanged, &GroupProbe::secondChanged};
};

class TestScreenModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected texts below are partly English literals, so the language is fixed once before
    // the other slots run.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    // A change reaches only the group whose values it changed; the first notification reaches all.
    void groupsNotifyOnlyWhatChanged() {
        GroupProbe probe;
        QSignalSpy first(&probe, &GroupProbe::firstChanged);
        QSignalSpy second(&probe, &GroupProbe::secondChanged);
        // The values equal the initial ones, yet both signals come: the first notification has
        // nothing to compare with.
        probe.set(0, 0);
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        probe.set(0, 5);
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 2);
        // `first` goes from 0 to 3 and `twice` from 0 to 6, but the shared signal is emitted once.
        // `second` stays at 5 and is silent.
        probe.set(3, 5);
        QCOMPARE(first.size(), 2);
        QCOMPARE(second.size(), 2);
        // Setting the same values again announces nothing, so callers may set freely without
        // causing redraws.
        probe.set(3, 5);
        QCOMPARE(first.size(), 2);
        QCOMPARE(second.size(), 2);
    }

    void statusLine_data() {
        // Status and health travel as plain integers because the model's setters take them that
        // way.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("health");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("chip");

        using S = VpnStatus;
        using H = TunnelHealth;
        QTest::newRow("idle") << int(S::disconnected) << int(H::unknown) << ""
                              << "Tap to connect"
                              << "mint" << false;
        QTest::newRow("connecting") << int(S::connecting) << int(H::unknown) << ""
                                    << mt("home.statusConnecting") << "mint" << false;
        // Within the connected status, the health chooses the sentence. The chip already shows
        // while the tunnel is being verified.
        QTest::newRow("verifying") << int(S::connected) << int(H::verifying) << ""
                                   << mt("home.statusVerifying") << "mint" << true;
        // Still connected, but the chip is hidden and the role turns to "warn". noTrafficCard is
        // expected in this case alone.
        QTest::newRow("no traffic") << int(S::connected) << int(H::noTraffic) << ""
                                    << mt("home.statusNoTraffic") << "warn" << false;
        // The sentence says Germany although the server is titled "Frankfurt": the code "de"
        // decides.
        QTest::newRow("connected") << int(S::connected) << int(H::ok) << ""
                                   << "Connected. Your traffic goes through Germany"
                                   << "mint" << true;
        QTest::newRow("disconnecting") << int(S::disconnecting) << int(H::unknown) << ""
                                       << mt("home.statusDisconnecting") << "mint" << false;
        // A given error text is shown word for word. The next case has none and falls back to the
        // general message.
        QTest::newRow("error with text") << int(S::error) << int(H::unknown) << "The core did not start"
                                         << "The core did not start"
                                         << "red" << false;
        QTest::newRow("error without text")
            << int(S::error) << int(H::unknown) << "" << mt("home.statusError") << "red" << false;
    }
    void statusLine() {
        QFETCH(int, status);
        QFETCH(int, health);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(QString, role);
        QFETCH(bool, chip);
        HomeModel model;
        model.setServer(server(2, "Frankfurt", "de"));
        model.setStatus(status);
        model.setHealth(health);
        model.setError(error);
        QCOMPARE(model.statusText(), text);
        QCOMPARE(model.statusRole(), role);
        QCOMPARE(model.chipVisible(), chip);
        // The card needs both conditions. The expected value is worked out from the inputs, so
        // each case in the table checks it without a column of its own.
        QCOMPARE(model.noTrafficCard(),
                 status == int(VpnStatus::connected) && health == int(TunnelHealth::noTraffic));
    }

    void statusCountry_data() {
        QTest::addColumn<QVariantMap>("server");
        QTest::addColumn<QString>("country");
        QTest::newRow("russia access") << server(4, "Access to Russia", "ru3") << mt("home.countryRu");
        // The nearest server is recognised by its code "auto" or, in the next case, by the title
        // "Авто" when the code is empty.
        QTest::newRow("auto code") << server(0, "Fastest", "auto") << mt("home.countryNearest");
        QTest::newRow("auto title") << server(7, "Авто") << mt("home.countryNearest");
        // A known code wins over the title. An unknown one, as for Tokyo below, leaves the title
        // as the name.
        QTest::newRow("by code") << server(2, "Frankfurt", "nl") << "Netherlands";
        QTest::newRow("unknown code") << server(9, "Tokyo", "jp") << "Tokyo";
    }
    void statusCountry() {
        // QFETCH declares a local `server`, which hides the helper function of that name for the
        // rest of the slot.
        QFETCH(QVariantMap, server);
        QFETCH(QString, country);
        // The qualifier reaches the free function past this slot of the same name.
        QCOMPARE(mirvalo::statusCountry(serverFromMap(server)), country);
    }

    // Russian names follow "через" in the accusative; English keeps its one form.
    void connectedSentenceNamesTheCountryInItsCase_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariantMap>("server");
        QTest::addColumn<QString>("sentence");
        // The sentence needs "Германию", where the plain name is "Германия". The name cannot
        // simply be put into the text and has its own form for this place.
        QTest::newRow("feminine") << "ru" << server(1, "Germany", "de")
                                  << "Готово. Трафик идёт через Германию";
        // The code is matched without regard to case, so "AT" finds Austria.
        QTest::newRow("code in capitals")
            << "ru" << server(3, "Austria", "AT") << "Готово. Трафик идёт через Австрию";
        QTest::newRow("plural") << "ru" << server(2, "Netherlands", "nl")
                                << "Готово. Трафик идёт через Нидерланды";
        QTest::newRow("city") << "ru" << server(7, "Moscow", "ru4") << "Готово. Трафик идёт через Москву";
        // There is no form to look up for an unknown code, so the title goes into the sentence
        // unchanged.
        QTest::newRow("unknown code keeps the service's title")
            << "ru" << server(9, "Токио", "jp") << "Готово. Трафик идёт через Токио";
        QTest::newRow("English") << "en" << server(1, "Germany", "de")
                                 << "Connected. Your traffic goes through Germany";
    }
    void connectedSentenceNamesTheCountryInItsCase() {
        QFETCH(QString, language);
        QFETCH(QVariantMap, server);
        QFETCH(QString, sentence);
        setActiveLanguageCode(language);
        // QCOMPARE leaves the slot at once when it fails. The guard restores English even then;
        // otherwise the slots that follow would compare English texts with Russian ones.
        const auto english = qScopeGuard([] { setActiveLanguageCode(QStringLiteral("en")); });
        HomeModel model;
        model.setServer(server);
        model.setStatus(int(VpnStatus::connected));
        model.setHealth(int(TunnelHealth::ok));
        QCOMPARE(model.statusText(), sentence);
        // The exit-country card keeps the plain name.
        QCOMPARE(model.countryName(),
                 mCountry(server.value("name").toString(), server.value("title").toString()));
    }

    // While the parent's schedule keeps the internet closed, a connected tunnel says so instead of
    // naming a country traffic does not reach; other states are as they are.
    void parentalClosedStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("connected") << int(VpnStatus::connected) << "home.statusParental";
        QTest::newRow("connecting") << int(VpnStatus::connecting) << "home.statusConnecting";
        QTest::newRow("idle") << int(VpnStatus::disconnected) << "home.statusIdle";
    }
    void parentalClosedStatus() {
        QFETCH(int, status);
        QFETCH(QString, key);
        HomeModel model;
        model.setServer(server(1, "Germany", "de"));
        model.setStatus(status);
        // Health is good in all three cases, so the status alone decides whether the parental text
        // appears.
        model.setHealth(int(TunnelHealth::ok));
        model.setParentalClosed(true);
        QCOMPARE(model.statusText(), mt(key));
        // The flag can be taken back: a connected tunnel then returns from the parental text to
        // its ordinary sentence.
        model.setParentalClosed(false);
        QVERIFY(model.statusText() != mt(QStringLiteral("home.statusParental")));
    }

    void chipText_data() {
        QTest::addColumn<int>("ping");
        QTest::addColumn<double>("down");
        QTest::addColumn<double>("up");
        QTest::addColumn<QString>("text");
        // A ping of 0 means that none was measured, so the word "Connected" takes its place. With
        // both rates at zero the second part is left out.
        QTest::newRow("nothing measured") << 0 << 0.0 << 0.0 << "Connected";
        QTest::newRow("ping only") << 42 << 0.0 << 0.0 << "42 ms";
        // Rates are rounded to one decimal: 12.34 becomes 12.3.
        QTest::newRow("ping and rates") << 42 << 12.34 << 0.8 << "42 ms · ↓12.3 ↑0.8 Mbps";
        // A negative ping counts as not measured, like 0. One rate above zero brings in both, so
        // the download shows as 0.0, and 0.05 rounds up to 0.1.
        QTest::newRow("upload only") << -1 << 0.0 << 0.05 << "Connected · ↓0.0 ↑0.1 Mbps";
    }
    void chipText() {
        QFETCH(int, ping);
        QFETCH(double, down);
        QFETCH(double, up);
        QFETCH(QString, text);
        // No status is set: the text depends on the three measurements alone, and whether the chip
        // appears is a separate question answered by chipVisible.
        HomeModel model;
        model.setPingMs(ping);
        model.setDownMbps(down);
        model.setUpMbps(up);
        QCOMPARE(model.chipText(), text);
    }

    // A change reaches only the groups whose shown value it changes: a new rate redraws the chip,
    // not the sentence, the cards or the routing rows.
    void shownGroupsNotifyOnlyWhenTheyChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("notified");
        QTest::newRow("a new rate") << "down 12.3" << QStringList{"chip"};
        // The rate moves from 0.01 to 0.04, and both show as 0.0. What counts is the shown text,
        // not the stored number.
        QTest::newRow("a rate shown with the same decimal") << "down 0.04" << QStringList{};
        QTest::newRow("a new ping") << "ping 42" << QStringList{"chip"};
        // Three groups at once: the sentence changes, the chip disappears and the card about
        // missing traffic appears. The country and the routing rows stay.
        QTest::newRow("no traffic") << "health noTraffic" << QStringList{"status", "chip", "cards"};
        QTest::newRow("another country") << "server fr" << QStringList{"status", "country"};
        // Unlike a change from Germany to France, this one also alters the cards and the routing
        // rows, because Russian sites then go through the server and the rest goes directly.
        QTest::newRow("access to russia")
            << "server ru" << QStringList{"status", "cards", "country", "routeRows"};
        QTest::newRow("all through the vpn") << "allVpn" << QStringList{"routeRows"};
        QTest::newRow("the same server again") << "server de" << QStringList{};
    }
    void shownGroupsNotifyOnlyWhenTheyChange() {
        QFETCH(QString, change);
        QFETCH(QStringList, notified);
        // The starting state is set before the spies exist, so its own notifications, the first of
        // which reach all groups, are not counted.
        HomeModel model;
        model.setServer(server(2, "Germany", "de"));
        model.setStatus(int(VpnStatus::connected));
        model.setHealth(int(TunnelHealth::ok));
        model.setDownMbps(0.01);
        // The signals are given as strings, so they fit one list although each is a different
        // member.
        const QList<std::pair<QString, const char*>> groups{{"status", SIGNAL(statusChanged())},
                                                            {"chip", SIGNAL(chipChanged())},
                                                            {"cards", SIGNAL(cardsChanged())},
                                                            {"country", SIGNAL(countryChanged())},
                                                            {"routeRows", SIGNAL(routeRowsChanged())}};
        // QSignalSpy cannot be copied, so the vector holds pointers. Their order matches `groups`,
        // which the reading loop below depends on.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto& group : groups) {
            spies.push_back(std::make_unique<QSignalSpy>(&model, group.second));
        }
        // The part after the first blank: "down 12.3" gives "12.3". "allVpn" has no blank, gives
        // an empty value and ends up in the last branch.
        const QString value = change.section(' ', 1);
        if (change.startsWith("down")) {
            model.setDownMbps(value.toDouble());
        } else if (change.startsWith("ping")) {
            model.setPingMs(value.toInt());
        } else if (change.startsWith("health")) {
            model.setHealth(int(TunnelHealth::noTraffic));
        } else if (value == "fr") {
            model.setServer(server(3, "France", "fr"));
        } else if (value == "ru") {
            model.setServer(server(4, "Access to Russia", "ru3"));
        } else if (value == "de") {
            model.setServer(server(2, "Germany", "de"));
        } else {
            model.setAllVpn(true);
        }
        // Names are gathered in the order of `groups`, so the expected lists in the table must
        // keep that order too. A group counts as notified from one signal on.
        QStringList actual;
        for (size_t i = 0; i < spies.size(); ++i) {
            if (!spies[i]->isEmpty()) {
                actual << groups[qsizetype(i)].first;
            }
        }
        QCOMPARE(actual, notified);
    }

    void routeRows_data() {
        QTest::addColumn<QVariantMap>("server");
        QTest::addColumn<bool>("allVpn");
        QTest::addColumn<QStringList>("rows");
        // With access to Russia the two routes swap: Russian sites take the server and the rest
        // goes directly. With a country server it is the other way round. Gold marks the way
        // through a server, green the direct one.
        QTest::newRow("smart, russia access")
            << server(4, "Access to Russia", "ru3") << false
            << QStringList{"Russian sites=through the Russian server:gold", "Everything else=directly:green"};
        QTest::newRow("smart, country")
            << server(2, "Germany", "de") << false
            << QStringList{"Russian sites=directly:green", "Everything else=through the VPN:gold"};
        // The mode outweighs the kind of server: even the Russian one gives a single row for all
        // traffic.
        QTest::newRow("all through the vpn") << server(4, "Access to Russia", "ru3") << true
                                             << QStringList{"All traffic=through the VPN:gold"};
    }
    void routeRows() {
        QFETCH(QVariantMap, server);
        QFETCH(bool, allVpn);
        QFETCH(QStringList, rows);
        HomeModel model;
        model.setServer(server);
        model.setAllVpn(allVpn);
        QStringList actual;
        for (const QVariant& row : model.routeRows()) {
            const QVariantMap r = row.toMap();
            // Packs one row into "label=value:role", so a failed comparison shows text, route and
            // colour together.
            actual << r.value("label").toString() + "=" + r.value("value").toString() + ":" +
                          r.value("role").toString();
        }
        QCOMPARE(actual, rows);
    }

    void layoutRules() {
        // The width must exceed 1.15 times the height. 1150 by 1000 and 460 by 400 lie exactly on
        // the limit and stay narrow; one more pixel makes the first wide.
        QVERIFY(!HomeModel::isWide(1150, 1000));
        QVERIFY(!HomeModel::isWide(460, 400));
        QVERIFY(HomeModel::isWide(1151, 1000));
        QCOMPARE(HomeModel::wideRingSize(150), 120.0);
        QCOMPARE(HomeModel::wideRingSize(250), 180.0);
        QCOMPARE(HomeModel::wideRingSize(400), 240.0);
        // The servers screen turns wide earlier, above 0.9 times the height. A window of 1000 by
        // 1000 is wide there and narrow on the home screen.
        QVERIFY(!ServersModel::isWide(900, 1000));
        QVERIFY(ServersModel::isWide(901, 1000));
    }

    void serversList_data() {
        QTest::addColumn<QVariantList>("servers");
        QTest::addColumn<QVariantList>("locked");
        QTest::addColumn<int>("seg");
        QTest::addColumn<QStringList>("rows");

        // Besides the regions with a heading of their own there is "mideast", which has no title,
        // and the Netherlands with no region at all.
        const QVariantList fiveRegions{server(0, "Auto", "auto"),
                                       server(1, "Germany", "de", "europe"),
                                       server(2, "USA", "us", "america"),
                                       server(3, "Singapore", "sg", "asia"),
                                       server(4, "Access to Russia", "ru3", "russia"),
                                       server(6, "Dubai", "ae", "mideast"),
                                       server(7, "Netherlands", "nl", "")};
        // The Netherlands without a region joins Europe. The unknown region comes last, its code
        // in capitals as the heading. Server 4, the Russian one, is left out of this segment.
        QTest::newRow("in russia, regions")
            << fiveRegions << QVariantList{} << 0
            << QStringList{"# Recommended", "0+",         "_14", "# Europe", "1",      "7",
                           "_14",           "# Americas", "2",   "_14",      "# Asia", "3",
                           "_14",           "# MIDEAST",  "6"};
        // The other segment puts the Russian server first. The regions follow under "Regular
        // access" with smaller gaps, 10 between them where the first segment has 14.
        QTest::newRow("abroad, regions")
            << fiveRegions << QVariantList{} << 1
            << QStringList{
                   "# Russian IP", "4", "_14", "# Regular access", "0+", "_10", "# Europe",  "1", "7", "_10",
                   "# Americas",   "2", "_10", "# Asia",           "3",  "_10", "# MIDEAST", "6"};

        // The region "auto" on the Netherlands does not count as a second region, so this list
        // behaves as if all countries shared one.
        const QVariantList oneRegion{server(0, "Auto", "auto"), server(1, "Germany", "de", "europe"),
                                     server(7, "Netherlands", "nl", "auto")};
        // One region needs no name: the heading is the general "Countries" in place of "Europe".
        QTest::newRow("in russia, one region")
            << oneRegion << QVariantList{} << 0
            << QStringList{"# Recommended", "0+", "_14", "# Countries", "1", "7"};
        // The section for the Russian address stays without a server and holds a note instead.
        // With one region, the countries follow the nearest server directly, without a gap or a
        // heading.
        QTest::newRow("abroad, no russian server")
            << oneRegion << QVariantList{} << 1
            << QStringList{"# Russian IP",
                           "- The Russian server is temporarily unavailable",
                           "_14",
                           "# Regular access",
                           "0+",
                           "1",
                           "7"};

        // The basic plan: the server list lacks what the plan does not include.
        QTest::newRow("locked servers once, after the allowed")
            << QVariantList{server(0, "Auto", "auto"), server(1, "Germany", "de", "europe")}
            << QVariantList{server(1, "Germany", "de", "europe"), server(2, "USA", "us", "europe"),
                            server(2, "USA", "us", "europe"), server(4, "Access to Russia", "ru3")}
            << 1 << QStringList{"# Russian IP", "4*", "_14", "# Regular access", "0+", "1", "2*"};
    }
    void serversList() {
        QFETCH(QVariantList, servers);
        QFETCH(QVariantList, locked);
        QFETCH(int, seg);
        QFETCH(QStringList, rows);
        ServersModel model;
        model.setServers(servers);
        // In the last case server 1 is both allowed and locked, and shows once as allowed. Server
        // 2 is locked twice and shows once as "2*", after the allowed ones. The locked Russian
        // server keeps its place at the top as "4*".
        model.setLocked(locked);
        model.setSeg(seg);
        // Selects server 0, which is why each expected list has "0+".
        model.setCurrentId(0);
        QCOMPARE(shape(model.rows()), rows);
    }

    void lockedTileSubtitleFollowsOrganisation() {
        ServersModel model;
        model.setServers({server(0, "Auto", "auto")});
        model.setLocked({server(2, "USA", "us")});
        // Reads the rows anew on each call and takes the first locked one. With none, the empty
        // text fails the comparison.
        const auto lockedSubtitle = [&model] {
            for (const QVariant& row : model.rows()) {
                if (row.toMap().value("locked").toBool()) {
                    return row.toMap().value("subtitle").toString();
                }
            }
            return QString();
        };
        QCOMPARE(lockedSubtitle(), mt("servers.lockedSub"));
        // Set after the rows were read once, so the rows have to follow the change and not keep
        // the earlier subtitle.
        model.setIsOrg(true);
        QCOMPARE(lockedSubtitle(), mt("servers.lockedSubOrg"));
    }

    void tileIndexesRunInDisplayOrder() {
        ServersModel model;
        QVariantList many;
        // Twelve servers with ids 10 to 21: an index taken from the id could not pass for one that
        // starts at 0.
        for (int id = 10; id < 22; ++id) {
            many << server(id, "Germany", "de", "europe");
        }
        model.setServers(many);
        int expected = 0;
        for (const QVariant& row : model.rows()) {
            // Headings and gaps are passed over without raising the counter, so the indexes of the
            // tiles have to run on across them.
            if (row.toMap().value("kind") == QLatin1String("tile")) {
                QCOMPARE(row.toMap().value("index").toInt(), expected++);
            }
        }
        // Shows that all twelve tiles were met. Without it, a list without tiles would pass the
        // loop unchecked.
        QCOMPARE(expected, 12);
    }

    void openingSegmentFollowsTheCurrentServer() {
        // The results are the segment numbers used in serversList: 1 opens the list that begins
        // with the Russian server, 0 the one that begins with the recommended server.
        QCOMPARE(ServersModel::initialSeg(server(4, "Access to Russia", "ru3")), 1);
        QCOMPARE(ServersModel::initialSeg(server(1, "Germany", "de")), 0);
    }

    void diagPeriodEnd_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        // Day before month, and the year is not shown: 5 March is "05.03".
        QTest::newRow("afternoon") << QDateTime(QDate(2026, 3, 5), QTime(14, 30)) << "05.03, 14:30";
        // Single digits are padded with a zero, so 9:05 reads "09:05".
        QTest::newRow("single digits") << QDateTime(QDate(2026, 12, 31), QTime(9, 5)) << "31.12, 09:05";
    }
    void diagPeriodEnd() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(diagUntilText(time), text);
    }

    void diagCardNeedsARunningJournal() {
        test::TestPlatform tp;
        // Held by a pointer so that the journal can be destroyed while the card lives on. It is
        // declared after the platform it uses and so goes before it.
        auto log = std::make_unique<DiagLog>(tp.platform());
        DiagSendModel card;
        QVERIFY(!card.shown());
        // A journal alone is not enough: the card stays hidden until the journal is enabled.
        card.setLog(log.get());
        QVERIFY(!card.shown());
        QSignalSpy changed(&card, &DiagSendModel::periodChanged);
        // The card learns of this from the journal itself; nothing is called on the card in
        // between. The spy is made after setLog, so it records this change alone.
        log->enable();
        QVERIFY(card.shown());
        QVERIFY(!changed.isEmpty());
        // Without an uploader the send fails at once and says so.
        QSignalSpy finished(&card, &DiagSendModel::finished);
        // The failure is reported before send() returns, which is why the count can be checked
        // without running an event loop.
        card.send();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(finished[0][1].toString(), mt("diag.sendFail"));
        QVERIFY(!card.sending());
        // A journal that goes away hides the card.
        log.reset();
        QVERIFY(!card.shown());
        // With no journal there is nothing to send: the call ends silently and the count of
        // results stays at one.
        card.send();
        QCOMPARE(finished.size(), 1);
    }
};

// Both GroupProbe and the test class carry Q_OBJECT in this source file, so the moc output is
// included below, after the two definitions.
MIRVALO_TEST_GUILESS_MAIN(TestScreenModels)
#include "test_screen_models.moc"
