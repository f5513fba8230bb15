// Versions, the release feeds and the snooze, against local feeds on 127.0.0.1.
#include "support/test_main.h"
#include "support/test_platform.h"
#include "update/update_check.h"
#include "update/update_check_rules.h"

#include "demo/local_http_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

// Registered as a meta type so that a data table can hold a whole server reply in one column and
// QFETCH can read it back in the test body.
Q_DECLARE_METATYPE(mirvalo::LocalReply)
Q_DECLARE_METATYPE(std::optional<QList<quint64>>)

namespace {

using Numbers = QList<quint64>;

// CheckWorld turns these paths into endpoint addresses and the tests route replies under the same
// constants, so both sides must keep using them.
const QString kFeedPath = QStringLiteral("/vpnapi/dl/latest");
const QString kListingPath = QStringLiteral("/repos/mirvalo/desktop/releases");

// Builds one entry as the feed lists it. The asset name carries the cleaned version but the
// download address keeps the raw tag: "v1.3.0" gives Mirvalo-Setup-1.3.0.exe at /dl/v1.3.0.exe.
// There is no digest and no minimum version, so a test that needs one adds it.
QJsonObject release(const QString& tag, bool prerelease = false) {
    return QJsonObject{{"tag_name", tag},
                       {"prerelease", prerelease},
                       {"html_url", "https://example.test/releases/" + tag},
                       {"assets", QJsonArray{QJsonObject{
                                      {"name", "Mirvalo-Setup-" + cleanVersion(tag) + ".exe"},
                                      {"browser_download_url", "https://example.test/dl/" + tag + ".exe"}}}}};
}

// The array is the whole body, since a feed is a bare list. feed({}) therefore sends "[]", which
// the sources table uses as its empty list.
LocalReply feed(const QJsonArray& list) {
    return LocalReply::json(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Answers every request with a JSON list that never ends.
class EndlessServer : public QObject {
public:
    // The server listens on a port the system picks, which origin() reads back. It needs no
    // Q_OBJECT because its slots are lambdas and it has no signals of its own.
    EndlessServer() {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = _server.nextPendingConnection();
            // Without a Content-Length, only closing the connection would end this body, and the
            // server keeps it open. The "[" followed by blanks is the start of valid JSON, so a
            // reader sees neither a syntax error nor an end.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
            // The timer is a child of the socket and dies with it, so it cannot fire on a deleted
            // connection.
            auto* pump = new QTimer(socket);
            connect(pump, &QTimer::timeout, socket, [socket] {
                // Once 1 MiB waits unsent the pump pauses, so a client that stops reading does not
                // make this process's buffer grow without end.
                if (socket->bytesToWrite() < 1 << 20) {
                    socket->write(QByteArray(64 * 1024, ' '));
                }
            });
            pump->start(1);
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }

private:
    QTcpServer _server;
};

// One check against one local server. The members are built before the constructor body runs, so
// the timings, version and endpoints are set after UpdateCheck exists, and some tests change them
// later still. This works because the check reads them when it runs.
struct CheckWorld {
    CheckWorld() {
        tp.timing.updateConnectTimeout = 5s;
        tp.timing.updateReceiveTimeout = 5s;
        tp.timing.updateCheckLimit = 10s;
        tp.system.version = QStringLiteral("1.2.0");
        server.listen();
        tp.endpoints.releaseFeed = QUrl(server.origin() + kFeedPath);
        // The query is part of the configured address while the route is set by path alone;
        // sources() checks that the query reaches the server.
        tp.endpoints.releaseListing = QUrl(server.origin() + kListingPath + QStringLiteral("?per_page=5"));
    }
    // Runs the event loop until the task is done, so that a server on this same thread, such as
    // EndlessServer, can answer while the test waits.
    std::optional<UpdateInfo> check() { return QCoro::waitFor(updates.check()); }

    // The platform comes first because UpdateCheck is built from it, and members are built in the
    // order they are declared.
    TestPlatform tp;
    LocalHttpServer server;
    UpdateCheck updates{tp.platform()};
};

} // namespace

// Each test with a _data partner runs once per row of that table. The version and record tests
// call the rules directly, the source tests go through CheckWorld and real HTTP, and the snooze
// test moves a fake clock instead of waiting.
class TestUpdateCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        // An empty optional means the text is refused as a version. The cleaned text is expected
        // either way, because cleaning does not judge what is left.
        QTest::addColumn<std::optional<Numbers>>("numbers");
        const std::optional<Numbers> none;
        QTest::newRow("plain") << "1.10.0"
                               << "1.10.0" << std::optional(Numbers{1, 10, 0});
        // Outer blanks and the leading v go, then everything from the first "-" or "+".
        QTest::newRow("tag with suffixes") << " v1.4.10-beta+7 "
                                           << "1.4.10" << std::optional(Numbers{1, 4, 10});
        QTest::newRow("build only") << "V2.0+abc"
                                    << "2.0" << std::optional(Numbers{2, 0});
        QTest::newRow("short") << "1.4"
                               << "1.4" << std::optional(Numbers{1, 4});
        QTest::newRow("empty part") << "1..2"
                                    << "1..2" << none;
        QTest::newRow("letter") << "1.a"
                                << "1.a" << none;
        // The "+" starts a suffix here too, which leaves "1." and so an empty second part.
        QTest::newRow("sign") << "1.+2"
                              << "1." << none;
        QTest::newRow("blank inside") << "1. 2"
                                      << "1. 2" << none;
        QTest::newRow("empty") << "v"
                               << "" << none;
        // This is 2^64 - 1, the largest value a quint64 holds. The next row is one higher and must
        // be refused, not wrapped round to 0.
        QTest::newRow("largest part")
            << "18446744073709551615.1"
            << "18446744073709551615.1" << std::optional(Numbers{18446744073709551615ULL, 1});
        QTest::newRow("part over 64 bits") << "18446744073709551616.1"
                                           << "18446744073709551616.1" << none;
    }
    void versions() {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QFETCH(std::optional<Numbers>, numbers);
        QCOMPARE(cleanVersion(text), cleaned);
        // The raw text goes in, not the cleaned one, so parseVersion has to do the cleaning
        // itself.
        QCOMPARE(parseVersion(text), numbers);
    }

    // Each pair is compared both ways, and "older" is the answer with the sides swapped. False in
    // both columns means that neither counts as newer, either because they are equal or because
    // one does not parse.
    void newer_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("older");
        QTest::newRow("minor beats patch") << "1.10.0"
                                           << "1.9.9" << true << false;
        QTest::newRow("missing parts are 0") << "1.4"
                                             << "1.4.0" << false << false;
        QTest::newRow("suffixes ignored") << "v1.4.10-beta+7"
                                          << "1.4.10" << false << false;
        QTest::newRow("longer") << "1.4.0.1"
                                << "1.4" << true << false;
        QTest::newRow("unparsable never newer") << "1.a"
                                                << "1.0" << false << false;
        // The first text is 2^64. Wrapped to 0 it would make "1" the newer one, and cut to the
        // maximum it would be newer itself; false both ways shows that it is refused.
        QTest::newRow("huge part not wrapped") << "18446744073709551616"
                                               << "1" << false << false;
        // Read as a signed number the first part would be -1 and lose to 1.
        QTest::newRow("64-bit parts compare") << "18446744073709551615"
                                              << "1" << true << false;
    }
    void newer() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QFETCH(bool, older);
        QCOMPARE(UpdateCheck::isNewer(a, b), newer);
        QCOMPARE(UpdateCheck::isNewer(b, a), older);
    }

    // What the two sources answer, and what the check makes of it (running 1.2.0).
    void sources_data() {
        // The listing is asked only when the feed gives no usable list: an error, a dropped
        // connection, something that is not a list, or an empty one. A list with entries settles
        // the matter even if none can be offered. An empty version means no offer.
        QTest::addColumn<LocalReply>("feedReply");
        QTest::addColumn<LocalReply>("listingReply");
        QTest::addColumn<QString>("version");
        const LocalReply good = feed({release("v1.3.0")});
        const LocalReply listing = feed({release("v1.4.0")});
        QTest::newRow("feed first") << good << listing << "1.3.0";
        QTest::newRow("500 moves on") << LocalReply::json("{}", 500) << listing << "1.4.0";
        QTest::newRow("no list moves on")
            << LocalReply::json(R"({"tag_name":"v9.0.0"})") << listing << "1.4.0";
        QTest::newRow("empty list moves on") << feed({}) << listing << "1.4.0";
        QTest::newRow("not json moves on") << LocalReply::html("<html>", 200) << listing << "1.4.0";
        QTest::newRow("dropped moves on")
            << LocalReply::faulty(LocalReply::Fault::Drop) << listing << "1.4.0";
        // The list has two entries, though neither is an object, so it counts as an answer and the
        // listing's 1.4.0 is not used.
        QTest::newRow("no objects") << feed({"v2.0.0", 3}) << listing << "";
        QTest::newRow("only prereleases")
            << feed({release("v2.0.0", true), release("v1.9.0", true)}) << listing << "";
        QTest::newRow("prerelease skipped")
            << feed({release("v2.0.0", true), release("v1.5.0")}) << listing << "1.5.0";
        QTest::newRow("no tag_name") << feed({QJsonObject{{"prerelease", false}}}) << listing << "";
        QTest::newRow("unparsable tag") << feed({release("latest")}) << listing << "";
        // The same version as the running 1.2.0 is no update, and the feed's answer still stands.
        QTest::newRow("not newer") << feed({release("v1.2.0")}) << listing << "";
        QTest::newRow("neither answers") << LocalReply::json("{}", 500) << LocalReply::json("{}", 404) << "";
    }
    void sources() {
        QFETCH(LocalReply, feedReply);
        QFETCH(LocalReply, listingReply);
        QFETCH(QString, version);
        CheckWorld w;
        w.server.route("GET", kFeedPath, feedReply);
        w.server.route("GET", kListingPath, listingReply);
        const auto info = w.check();
        // No offer is turned into an empty text so that it fits the version column.
        QCOMPARE(info ? info->version : QString(), version);
        // In rows where the feed settles the matter the listing gets no request, so the query is
        // checked only if one arrived.
        if (!w.server.requestsTo(kListingPath).isEmpty()) {
            QCOMPARE(w.server.requestsTo(kListingPath).first().query.queryItemValue("per_page"), "5");
        }
    }

    // The feed answers 200 and never falls silent, so no error marks it as broken. The check has
    // to give it up by itself and still have time left to ask the listing.
    void endlessFeedMovesOn() {
        CheckWorld w;
        EndlessServer endless;
        w.tp.endpoints.releaseFeed = QUrl(endless.origin() + kFeedPath);
        w.server.route("GET", kListingPath, feed({release("v1.4.0")}));
        const auto info = w.check();
        QVERIFY(info);
        QCOMPARE(info->version, "1.4.0");
    }

    // "dev" has no numbers to compare with, so even 9.0.0 is not offered. The check gives up
    // before it sends any request.
    void unparsableRunningVersionOffersNothing() {
        CheckWorld w;
        w.tp.system.version = QStringLiteral("dev");
        w.server.route("GET", kFeedPath, feed({release("v9.0.0")}));
        QVERIFY(!w.check());
        QVERIFY(w.server.requests().isEmpty());
    }

    void record() {
        const QString page = QStringLiteral("https://api.example.test/vpnapi/dl/");
        // Feeds one awkward entry straight to the parser, with 1.2.0 running. The tag loses its v
        // and suffixes, and the minimum 1.3 is above 1.2.0, which makes the release mandatory. A
        // missing "prerelease" field counts as false.
        QJsonObject r{
            {"tag_name", "v1.3.0-rc+5"},
            {"min_supported_version", "1.3"},
            {"assets", QJsonArray{QJsonObject{{"name", "Mirvalo-Setup-1.3.0.exe"},
                                              {"url", "http://plain.example.test/setup.exe"}},
                                  QJsonObject{{"name", "notes.txt"},
                                              {"browser_download_url", "https://example.test/notes.txt"},
                                              {"digest", "sha256:" + QString(64, 'A')}},
                                  QJsonObject{{"name", ""}, {"url", "https://example.test/unnamed"}},
                                  "not an object"}}};
        const auto info = releaseFromFeed(QJsonDocument(QJsonArray{r}).toJson(), "1.2.0", page);
        QVERIFY(info);
        QCOMPARE(info->version, "1.3.0");
        QVERIFY(info->mandatory);
        QCOMPARE(info->htmlUrl, page);                           // no page of its own
        QCOMPARE(info->assets.keys(), QStringList{"notes.txt"}); // http and unnamed assets ignored
        // The "sha256:" prefix is removed and the hex is put in lower case, the form that the
        // updater tests' own hashes have.
        QCOMPARE(info->digests.value("notes.txt"), QString(64, 'a'));
        // The installer the release does not list comes from the download page under its name.
        QCOMPARE(info->assetUrl(), page + "Mirvalo-Setup-1.3.0.exe");
        // An address made up from the download page brings no hash with it. The updater tests show
        // that a release without one is not downloaded.
        QCOMPARE(info->installerSha256(), QString());
    }

    void mandatory_data() {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QJsonValue>("minimum");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("mandatory");
        // The running version is 1.2.0 in each row. Here 1.3 is above it, so the release is
        // offered as mandatory although 1.2.0 is not newer than itself.
        QTest::newRow("minimum above running, release not newer")
            << "1.2.0" << QJsonValue("1.3") << true << true;
        // 1.2 equals 1.2.0, and a minimum that is just met forces nothing; the offer comes from
        // 1.3.0 being newer.
        QTest::newRow("minimum equal") << "1.3.0" << QJsonValue("1.2") << true << false;
        // A JSON number is ignored, not read as version 2, which would have made the release
        // mandatory.
        QTest::newRow("minimum not a text") << "1.2.0" << QJsonValue(2) << false << false;
        QTest::newRow("minimum unparsable") << "1.2.0" << QJsonValue("x") << false << false;
    }
    void mandatory() {
        QFETCH(QString, latest);
        QFETCH(QJsonValue, minimum);
        QFETCH(bool, offered);
        QFETCH(bool, mandatory);
        QJsonObject r = release(latest);
        r.insert("min_supported_version", minimum);
        const auto info = releaseFromFeed(QJsonDocument(QJsonArray{r}).toJson(), "1.2.0", "https://x/dl/");
        QCOMPARE(info.has_value(), offered);
        // With no offer this gives false, so the column can say false for those rows too.
        QCOMPARE(info && info->mandatory, mandatory);
    }

    void snooze() {
        TestPlatform tp;
        UpdateCheck updates(tp.platform());
        QVERIFY(!updates.isSnoozed("1.5.0"));
        updates.snooze("1.5.0");
        // The entry is the version, a bar and the end time in milliseconds. 259200000 ms is 3 days
        // of 86400000 ms.
        QCOMPARE(*tp.settings.string(UpdateCheck::kSnoozeKey),
                 "1.5.0|" + QString::number(tp.clock.nowMs() + 259200000LL));
        QVERIFY(updates.isSnoozed("1.5.0"));
        QVERIFY(!updates.isSnoozed("1.5.1")); // a newer version is offered at once
        // The end time itself is no longer snoozed: one millisecond before it the version is still
        // held back, and at it the version is offered again.
        tp.clock.advanceMs(259200000LL - 1);
        QVERIFY(updates.isSnoozed("1.5.0"));
        tp.clock.advanceMs(1);
        QVERIFY(!updates.isSnoozed("1.5.0"));
        // Snoozing 1.5.1 overwrites the single entry.
        updates.snooze("1.5.1"); // one entry only
        QVERIFY(!updates.isSnoozed("1.5.0"));
        // An entry that cannot be read counts as no snooze, so a damaged setting cannot hide an
        // update. The first three name the version asked about and fail on the time: no bar,
        // nothing after it, and a word.
        for (const char* junk : {"1.5.1", "1.5.1|", "1.5.1|soon", "a|b|99999999999999"}) {
            tp.settings.setString(UpdateCheck::kSnoozeKey, QString::fromLatin1(junk));
            QVERIFY2(!updates.isSnoozed("1.5.1"), junk);
        }
    }
};

// The .moc include after this is needed because a Q_OBJECT class defined in a .cpp file has its
// generated code compiled here.
MIRVALO_TEST_GUILESS_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
