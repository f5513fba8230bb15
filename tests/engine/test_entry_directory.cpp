#include "engine/entry_directory.h"
#include "support/fake_service.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

using namespace mirvalo;

namespace {

// The entry directory against the fake service; every fallback entry is a loopback address
// (127.0.0.1 to 127.0.0.4, the last one only for the automatic choice).
struct Fixture {
    // Declaration order matters: members are destroyed in reverse, so dir goes before the api it
    // was given by reference, and both go before tp and service.
    test::FakeService service;
    test::TestPlatform tp;
    std::unique_ptr<ApiDirectory> api;
    std::unique_ptr<EntryDirectory> dir;

    // The service answers 500 until a test calls serve() with something else, so a test that never
    // does so sees a failing service and must get its entries from the store or the fallback list.
    Fixture() {
        tp.endpoints = service.endpoints();
        tp.timing.entryFetchTimeout = 5s;
        tp.timing.entryFetchMinGap = 300s;
        serve("{}", 500);
    }
    // Built on the first call and not in the constructor, so that a test can still change
    // tp.settings and tp.timing. Changes meant to be present at construction have to come before
    // the first directory() or refresh().
    EntryDirectory& directory() {
        if (!dir) {
            api = std::make_unique<ApiDirectory>(tp.endpoints, tp.clock, tp.timing);
            dir = std::make_unique<EntryDirectory>(tp.platform(), *api);
        }
        return *dir;
    }
    // A later call replaces the answer of an earlier one, which lets a test change what the
    // service says between two refreshes.
    void serve(const QByteArray& body, int status = 200) {
        service.route("GET", QStringLiteral("/api/entries"), LocalReply::json(body, status));
    }
    // waitFor runs an event loop until the coroutine has finished, so the result of the fetch can
    // be checked on the next line.
    void refresh() { QCoro::waitFor(directory().refresh()); }
    qsizetype fetches() const { return service.requests(QStringLiteral("/api/entries")).size(); }
};

QString describe(const std::optional<QList<EntryInfo>>& list) {
    if (!list) {
        return QStringLiteral("none");
    }
    QStringList out;
    for (const EntryInfo& e : *list) {
        // The four values go into a single arg() call, which fills all places in one pass; a "%1"
        // inside a label would stay as it is. e.ok is an optional: the outer test asks whether
        // there is an opinion, *e.ok what it is.
        out << QStringLiteral("%1/%2/%3%4")
                   .arg(e.ip, e.label,
                        e.ok ? (*e.ok ? QStringLiteral("ok") : QStringLiteral("bad")) : QStringLiteral("-"),
                        e.autoOnly ? QStringLiteral("/auto") : QString());
    }
    return out.join(QLatin1Char(' '));
}

// A: no opinion, B: good, C: bad, D: automatic only, E: automatic only and bad.
const QByteArray kFive = R"({"entries":[
    {"ip":"10.0.0.1","label":"A"},
    {"ip":"10.0.0.2","label":"B","ok":true},
    {"ip":"10.0.0.3","label":"C","ok":false},
    {"ip":"10.0.0.4","label":"D","auto_only":true},
    {"ip":"10.0.0.5","label":"E","ok":false,"auto_only":true}]})";

} // namespace

// Qt Test runs each private slot as a test, and a slot named like another plus "_data" supplies
// its rows, so both names must change together. Tests that need a service create their own
// Fixture, once per row, and share no state.
class TestEntryDirectory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("entries");
        // The second entry has no label and no "ok": its address serves as the label, and the
        // opinion stays open, shown as "-".
        QTest::newRow("two entries")
            << QStringLiteral(
                   R"({"entries":[{"ip":"1.2.3.4","label":"RU5","ok":true},{"ip":"5.6.7.8","auto_only":true}]})")
            << QStringLiteral("1.2.3.4/RU5/ok 5.6.7.8/5.6.7.8/-/auto");
        // An address with a port is dropped, not cut down to the address. With no entry left, the
        // result is "none" and not an empty list.
        QTest::newRow("IPs with ports")
            << QStringLiteral(R"({"entries":[{"ip":"1.2.3.4:443"},{"ip":"5.6.7.8:80"}]})")
            << QStringLiteral("none");
        QTest::newRow("duplicates: the first wins")
            << QStringLiteral(R"({"entries":[{"ip":"1.2.3.4","label":"a"},{"ip":"1.2.3.4","label":"b"}]})")
            << QStringLiteral("1.2.3.4/a/-");
        QTest::newRow("elements that are not maps")
            << QStringLiteral(R"({"entries":[1,"1.2.3.4",null,[{"ip":"9.9.9.9"}],{"ip":"1.2.3.4"}]})")
            << QStringLiteral("1.2.3.4/1.2.3.4/-");
        // Values aren't converted between types: the label 7 gives way to the address, the text
        // "false" is no opinion, the text "true" doesn't make the entry automatic only, and a
        // numeric ip drops its entry.
        QTest::newRow("odd field types")
            << QStringLiteral(
                   R"({"entries":[{"ip":"1.2.3.4","label":7,"ok":"false","auto_only":"true"},{"ip":123}]})")
            << QStringLiteral("1.2.3.4/1.2.3.4/-");
        QTest::newRow("malformed addresses")
            << QStringLiteral(
                   R"({"entries":[{"ip":"1.2.3"},{"ip":"1234.1.1.1"},{"ip":" 1.2.3.4"},{"ip":"a.b.c.d"}]})")
            << QStringLiteral("none");
        // The whole text is the address: a line end, a blank or a NUL makes it something else.
        QTest::newRow("line ends and NUL")
            << QStringLiteral(R"({"entries":[{"ip":"1.2.3.4\n"},{"ip":"1.2.3.4\r\n"},{"ip":"1.2.3.4 "},)"
                              R"({"ip":"1.2.3.4\u0000"},{"ip":"\n1.2.3.4"}]})")
            << QStringLiteral("none");
        // A well-formed but empty list counts as no answer, just like broken text, so it can't
        // wipe out a list that is already known.
        QTest::newRow("empty list") << QStringLiteral(R"({"entries":[]})") << QStringLiteral("none");
        QTest::newRow("entries not a list")
            << QStringLiteral(R"({"entries":{"ip":"1.2.3.4"}})") << QStringLiteral("none");
        QTest::newRow("a bare list") << QStringLiteral(R"([{"ip":"1.2.3.4"}])") << QStringLiteral("none");
        QTest::newRow("not JSON") << QStringLiteral("<html>") << QStringLiteral("none");
        QTest::newRow("empty text") << QString() << QStringLiteral("none");
    }
    void parse() {
        QFETCH(QString, input);
        QFETCH(QString, entries);
        QCOMPARE(describe(EntryDirectory::parse(input)), entries);
    }

    void entryJsonRoundTrip() {
        // All fields differ from their defaults here, and the compact text pins the key names used
        // in the store. The second entry below checks that "no opinion" comes back as such and
        // doesn't turn into false.
        const EntryInfo e{QStringLiteral("1.2.3.4"), QStringLiteral("X"), false, true};
        QCOMPARE(QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"auto_only":true,"ip":"1.2.3.4","label":"X","ok":false})"));
        QCOMPARE(EntryInfo::fromJson(e.toJson()), std::optional(e));
        const EntryInfo none{QStringLiteral("1.2.3.4"), QStringLiteral("X"), std::nullopt, false};
        QCOMPARE(EntryInfo::fromJson(none.toJson()), std::optional(none));
    }

    void candidates_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("autoServer");
        QTest::addColumn<QString>("order");
        // The automatic-only entries D and E are left out. A stays ahead of B although only B is
        // marked good: having no opinion ranks the same as good, and the order of the list
        // decides.
        QTest::newRow("manual") << kFive << QString() << false << false
                                << QStringLiteral("10.0.0.1 10.0.0.2 10.0.0.3");
        // Entries not known bad come first in list order (A, B, D), then the bad ones in list
        // order (C, E). Bad entries are moved back, not removed, so they can still be tried last.
        QTest::newRow("automatic") << kFive << QString() << false << true
                                   << QStringLiteral("10.0.0.1 10.0.0.2 10.0.0.4 10.0.0.3 10.0.0.5");
        QTest::newRow("preferred first") << kFive << QStringLiteral("10.0.0.2") << false << false
                                         << QStringLiteral("10.0.0.2 10.0.0.1 10.0.0.3");
        QTest::newRow("preferred but expired") << kFive << QStringLiteral("10.0.0.2") << true << false
                                               << QStringLiteral("10.0.0.1 10.0.0.2 10.0.0.3");
        // A remembered entry that the service now reports as bad loses its place at the front and
        // stays where the normal order puts it.
        QTest::newRow("preferred now known bad") << kFive << QStringLiteral("10.0.0.3") << false << false
                                                 << QStringLiteral("10.0.0.1 10.0.0.2 10.0.0.3");
        QTest::newRow("preferred only for auto, manual choice")
            << kFive << QStringLiteral("10.0.0.4") << false << false
            << QStringLiteral("10.0.0.1 10.0.0.2 10.0.0.3");
        QTest::newRow("preferred only for auto, auto choice")
            << kFive << QStringLiteral("10.0.0.4") << false << true
            << QStringLiteral("10.0.0.4 10.0.0.1 10.0.0.2 10.0.0.3 10.0.0.5");
        QTest::newRow("preferred no longer listed")
            << kFive << QStringLiteral("10.9.9.9") << false << true
            << QStringLiteral("10.0.0.1 10.0.0.2 10.0.0.4 10.0.0.3 10.0.0.5");
        const QByteArray autoOnly = R"({"entries":[{"ip":"10.0.0.4","auto_only":true}]})";
        QTest::newRow("nothing eligible: fallback without automatic-only")
            << autoOnly << QString() << false << false << QStringLiteral("127.0.0.1 127.0.0.2 127.0.0.3");
        // An empty answer makes the test skip serve(), so the 500 set by the fixture stays in
        // force.
        QTest::newRow("service unreachable, automatic")
            << QByteArray() << QString() << false << true
            << QStringLiteral("127.0.0.1 127.0.0.2 127.0.0.3 127.0.0.4");
        QTest::newRow("service unreachable, manual")
            << QByteArray() << QString() << false << false << QStringLiteral("127.0.0.1 127.0.0.2 127.0.0.3");
    }
    void candidates() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, preferred);
        QFETCH(bool, expired);
        QFETCH(bool, autoServer);
        QFETCH(QString, order);
        Fixture f;
        if (!answer.isEmpty()) {
            f.serve(answer);
        }
        if (!preferred.isEmpty()) {
            // Both keys are written before refresh() creates the directory, as if an earlier run
            // had left them. The time limit lies one hour ahead of the test clock, or one hour
            // behind it for the expired row.
            f.tp.settings.setString(EntryDirectory::kPreferredKey, preferred);
            f.tp.settings.setInteger(EntryDirectory::kPreferredUntilKey,
                                     f.tp.clock.nowMs() + (expired ? -1 : 1) * 3600'000);
        }
        f.refresh();
        QCOMPARE(f.directory().candidates(autoServer).join(QLatin1Char(' ')), order);
    }

    void cycle() {
        Fixture f;
        f.serve(kFive);
        f.refresh();
        EntryDirectory& d = f.directory();
        // Asking twice gives the same entry: pick() doesn't advance the cycle, only next() does.
        QCOMPARE(d.pick(false), QStringLiteral("10.0.0.1"));
        QCOMPARE(d.pick(false), QStringLiteral("10.0.0.1"));
        QCOMPARE(d.next(QStringLiteral("10.0.0.1"), false),
                 std::optional<QString>(QStringLiteral("10.0.0.2")));
        QCOMPARE(d.pick(false), QStringLiteral("10.0.0.2"));
        QCOMPARE(d.next(QStringLiteral("10.0.0.2"), false),
                 std::optional<QString>(QStringLiteral("10.0.0.3")));
        // With 1, 2 and 3 all passed over there is nothing left, and the caller is told so by an
        // empty result instead of being sent round again at once.
        QCOMPARE(d.next(QStringLiteral("10.0.0.3"), false), std::nullopt);
        // Every candidate was tried: the cycle starts again from the first.
        QCOMPARE(d.pick(false), QStringLiteral("10.0.0.1"));
        QCOMPARE(d.next(QStringLiteral("10.0.0.1"), false),
                 std::optional<QString>(QStringLiteral("10.0.0.2")));
        d.resetCycle();
        QCOMPARE(d.next(std::nullopt, false), std::optional<QString>(QStringLiteral("10.0.0.1")));
    }

    void markGoodRemembers() {
        Fixture f;
        f.serve(kFive);
        f.refresh();
        EntryDirectory& d = f.directory();
        QVERIFY(d.next(QStringLiteral("10.0.0.1"), true));
        d.markGood(QStringLiteral("10.0.0.2"));
        QCOMPARE(d.preferred(), std::optional<QString>(QStringLiteral("10.0.0.2")));
        QCOMPARE(f.tp.settings.string(EntryDirectory::kPreferredKey),
                 std::optional<QString>(QStringLiteral("10.0.0.2")));
        // An exact comparison works because the test clock moves only when told to: the limit is
        // the time of markGood() plus six hours, in milliseconds.
        QCOMPARE(f.tp.settings.integer(EntryDirectory::kPreferredUntilKey),
                 std::optional<qint64>(f.tp.clock.nowMs() + 6 * 3600'000));
        // The cycle is closed: the preferred entry is the pick again.
        QCOMPARE(d.pick(false), QStringLiteral("10.0.0.2"));
        // The clock now stands exactly on the stored limit, and the preference is already gone: it
        // holds only while the time is below the limit.
        f.tp.clock.advanceMs(6 * 3600'000);
        QCOMPARE(d.preferred(), std::nullopt);
        QCOMPARE(d.pick(false), QStringLiteral("10.0.0.1"));
    }

    void markGoodFirstEntryClearsPreference() {
        Fixture f;
        f.serve(kFive);
        f.refresh();
        EntryDirectory& d = f.directory();
        // The first entry would be picked without any preference, so nothing is stored for it.
        // Marking it good after another entry also removes both keys, or the older choice would
        // keep winning until its limit.
        d.markGood(QStringLiteral("10.0.0.1"));
        QVERIFY(!f.tp.settings.contains(EntryDirectory::kPreferredKey));
        d.markGood(QStringLiteral("10.0.0.3"));
        QVERIFY(f.tp.settings.contains(EntryDirectory::kPreferredUntilKey));
        d.markGood(QStringLiteral("10.0.0.1"));
        QCOMPARE(d.preferred(), std::nullopt);
        QVERIFY(!f.tp.settings.contains(EntryDirectory::kPreferredKey));
        QVERIFY(!f.tp.settings.contains(EntryDirectory::kPreferredUntilKey));
    }

    void storedSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<QString>("order");
        QTest::newRow("stored list") << QStringLiteral(R"({"entries":[{"ip":"10.1.1.1"},{"ip":"10.1.1.2"}]})")
                                     << false << QStringLiteral("10.1.1.1 10.1.1.2");
        // The closing brackets are missing, as in a record cut short. The damaged text is ignored
        // as a whole, although a complete entry can be seen in it.
        QTest::newRow("not JSON") << QStringLiteral(R"({"entries":[{"ip":"10.1.1.1"})") << false
                                  << QStringLiteral("127.0.0.1 127.0.0.2 127.0.0.3 127.0.0.4");
        QTest::newRow("nothing valid") << QStringLiteral(R"({"entries":[{"ip":"10.1.1.1:1"}]})") << false
                                       << QStringLiteral("127.0.0.1 127.0.0.2 127.0.0.3 127.0.0.4");
        QTest::newRow("unreadable store") << QStringLiteral(R"({"entries":[{"ip":"10.1.1.1"}]})") << true
                                          << QStringLiteral("127.0.0.1 127.0.0.2 127.0.0.3 127.0.0.4");
    }
    void storedSettings() {
        QFETCH(QString, stored);
        QFETCH(bool, failReads);
        QFETCH(QString, order);
        Fixture f;
        f.tp.settings.setString(EntryDirectory::kEntriesKey, stored);
        // Set after the list was written, so a usable value is in the store but can't be read; the
        // directory has to carry on with the fallback list.
        f.tp.settings.failReads = failReads;
        f.refresh();
        QCOMPARE(f.directory().candidates(true).join(QLatin1Char(' ')), order);
    }

    void fetchStoresAndWaits() {
        Fixture f;
        f.serve(kFive);
        f.refresh();
        QCOMPARE(f.fetches(), 1);
        QCOMPARE(f.directory().entries().size(), 5);
        // The stored text goes through the same parse() as a service answer, so what is written
        // must remain readable by it, with all five entries equal to those in memory.
        const auto stored = EntryDirectory::parse(*f.tp.settings.string(EntryDirectory::kEntriesKey));
        QVERIFY(stored);
        QCOMPARE(*stored, f.directory().entries());

        // One second short of the 300 second gap, the refresh sends no request. The further 1000
        // ms reach exactly 300 s, which is enough for a second fetch. Its answer replaces the old
        // list and isn't merged into it.
        f.tp.clock.advanceMs(299'000);
        f.refresh();
        QCOMPARE(f.fetches(), 1);
        f.tp.clock.advanceMs(1000);
        f.serve(R"({"entries":[{"ip":"10.2.2.2"}]})");
        f.refresh();
        QCOMPARE(f.fetches(), 2);
        QCOMPARE(f.directory().candidates(false), QStringList{QStringLiteral("10.2.2.2")});
    }

    // A service (or a mirror) that sends ten thousand entries gets the first kMaxEntries kept and stored.
    void longListIsCapped() {
        QJsonArray list;
        for (int i = 0; i < 10000; ++i)
            list.append(
                QJsonObject{{QStringLiteral("ip"), QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256)}});
        Fixture f;
        f.serve(QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson(QJsonDocument::Compact));
        f.refresh();
        QCOMPARE(f.directory().entries().size(), EntryDirectory::kMaxEntries);
        QCOMPARE(f.directory().entries().first().ip, QStringLiteral("10.0.0.1"));
        QCOMPARE(f.directory().entries().last().ip, QStringLiteral("10.0.63.1"));
        const auto stored = EntryDirectory::parse(*f.tp.settings.string(EntryDirectory::kEntriesKey));
        QVERIFY(stored);
        QCOMPARE(stored->size(), EntryDirectory::kMaxEntries);
    }

    void badAnswersKeepTheList_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("ports only") << QByteArray(R"({"entries":[{"ip":"10.2.2.2:443"}]})") << 200;
        QTest::newRow("not JSON") << QByteArray("oops") << 200;
        // The body would be acceptable by itself; the status alone must cause its rejection.
        QTest::newRow("server error") << QByteArray(R"({"entries":[{"ip":"10.2.2.2"}]})") << 503;
        // Valid JSON with a valid entry, padded with 1 MiB of filler, so size is the only reason
        // to refuse it.
        QTest::newRow("larger than a record") << QByteArray(R"({"entries":[{"ip":"10.2.2.2"}],"pad":")") +
                                                     QByteArray(1024 * 1024, 'x') + QByteArray(R"("})")
                                              << 200;
    }
    void badAnswersKeepTheList() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        Fixture f;
        f.serve(kFive);
        f.refresh();
        // Moves past the gap between fetches; otherwise the refresh would send nothing and the old
        // list would survive without the bad answer ever being seen.
        f.tp.clock.advanceMs(300'000);
        f.serve(body, status);
        f.refresh();
        QCOMPARE(f.directory().entries().size(), 5);
        // A failed fetch does not count: the next refresh asks again.
        const auto before = f.fetches();
        // The clock hasn't moved since the failure, so a request here shows that the gap applies
        // only after a success. The check asks for more requests, not exactly one more, and leaves
        // the number of attempts per refresh open.
        f.refresh();
        QVERIFY(f.fetches() > before);
    }

    void hangingServiceTimesOut() {
        Fixture f;
        // Has to be set before refresh() creates the directory. The wait is real time, hence the
        // QElapsedTimer, and the bound of 5000 ms leaves ample room above 50 ms while still
        // catching a single wait of the fixture's usual 5 s.
        f.tp.timing.entryFetchTimeout = 50ms;
        f.service.route("GET", QStringLiteral("/api/entries"), LocalReply::faulty(LocalReply::Fault::Hang));
        QElapsedTimer timer;
        timer.start();
        f.refresh();
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(f.directory().candidates(true).size(), 4);
    }

    void isEntry() {
        Fixture f;
        f.serve(kFive);
        f.refresh();
        QVERIFY(f.directory().isEntry(QStringLiteral("10.0.0.5")));
        QVERIFY(f.directory().isEntry(QStringLiteral("127.0.0.4")));
        QVERIFY(!f.directory().isEntry(QStringLiteral("10.0.0.9")));
        QVERIFY(!f.directory().isEntry(QString()));
        QCOMPARE(f.directory().entryHost(), QStringLiteral("localhost"));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestEntryDirectory)
#include "test_entry_directory.moc"
