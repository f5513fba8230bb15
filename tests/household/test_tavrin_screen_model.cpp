// The household screen's model against the service and a household network on loopback: the list
// and its failures, discovery, the sweep and a typed address, pairing, the cabinet link, removal,
// renaming, the "last seen" line, and what leaving the tab ends.
#include "household/mdns_lookup.h"
#include "household/tavrin_screen_world.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using mirvalo::test::TavrinScreenWorld;

namespace {

// Milliseconds, and an upper bound only: the QTRY macros return as soon as their condition holds,
// so a large value costs time only when a test fails.
constexpr int kWait = 10000;
const QString kDevices = QStringLiteral("/tavrin/devices");

// Discovery and the list load end separately, so both flags have to drop before a test may judge
// either result. Settled doesn't mean successful: a failed load or a discovery that found nothing
// counts too.
bool settled(const TavrinScreenModel& m) {
    return !m.checking() && !m.loadingDevices();
}

// A missing row or field gives an empty string, because value() falls back to a default at each
// step. A wrong row count therefore shows up as a failed comparison and not as an out-of-range
// access.
QString rowText(const QVariantMap& status, int i, const char* field) {
    return status.value(QStringLiteral("rows"))
        .toList()
        .value(i)
        .toMap()
        .value(QLatin1String(field))
        .toString();
}

} // namespace

// QtTest runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake. The model begins its work when it is created, so replies for the first load are
// set on the world before w.model(). The world is declared before the model, so the model is
// destroyed first, while the world that made it still exists.
class TestTavrinScreenModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row. statusInTheLanguage leaves Russian in force after
    // some rows, and many expectations here are literal English text.
    void init() { setActiveLanguageCode(QStringLiteral("en")); }

    void startsWithDiscoveryAndTheList() {
        TavrinScreenWorld w;
        w.net.device(QStringLiteral("127.0.9.1"),
                     R"({"vpn":"up","activated":true,"exit_ip":"203.0.113.7","version":"2.4","mem":""})");
        auto m = w.model();
        // Checked before the event loop has run, so both flags must already be up when w.model()
        // returns. Otherwise settled() could be true before anything had started.
        QVERIFY(m->checking());
        QVERIFY(m->loadingDevices());
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        QVERIFY(m->found());
        const QVariantMap status = m->status();
        QVERIFY(status.value("dotGreen").toBool());
        QCOMPARE(status.value("line").toString(), mt("tavrin.protecting"));
        QVERIFY(!status.value("notActivated").toBool());
        // Rows only for values: exit, version, and always the address.
        QCOMPARE(status.value("rows").toList().size(), 3);
        // The empty "mem" gives no row, while "vpn" and "activated" feed the line and the dot.
        // That leaves the exit at 0, the version at 1 and the address at 2.
        QCOMPARE(rowText(status, 0, "value"), QStringLiteral("203.0.113.7"));
        QCOMPARE(rowText(status, 2, "label"), mt("tavrin.address"));
        QCOMPARE(rowText(status, 2, "value"), QStringLiteral("127.0.9.1"));
        QCOMPARE(m->devices()->size(), 1);
        // One device in the list against two slots in the world's default account;
        // countWithoutSlots covers the form without "of".
        QCOMPARE(m->countText(), QStringLiteral("Tavrins: 1 of 2"));
        QCOMPARE(m->buyUrl(), QStringLiteral("https://pay.example/tavrin"));
    }

    // The country and the uptime the device sends in English are shown in the language in force.
    void statusInTheLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("uptime");
        QTest::addColumn<QString>("shownServer");
        QTest::addColumn<QString>("shownUptime");
        QTest::newRow("ru") << "ru"
                            << "Netherlands"
                            << "3 d 4 h"
                            << "Нидерланды"
                            << "3 д 4 ч";
        // A two-letter country code and units written without spaces are understood as well,
        // seconds included.
        QTest::newRow("ru by code, compact") << "ru"
                                             << "DE"
                                             << "5h 10m 2s"
                                             << "Германия"
                                             << "5 ч 10 мин 2 с";
        // English goes through the country table too: the lower-case "netherlands" comes out
        // capitalised, while the uptime is already in its final form.
        QTest::newRow("en") << "en"
                            << "netherlands"
                            << "12 d 3 h"
                            << "Netherlands"
                            << "12 d 3 h";
        // Text that isn't recognised must reach the screen unchanged, even with Russian in force,
        // and not vanish or be half translated.
        QTest::newRow("unknown forms as they stand") << "ru"
                                                     << "Atlantis"
                                                     << "since Monday"
                                                     << "Atlantis"
                                                     << "since Monday";
    }
    void statusInTheLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, server);
        QFETCH(QString, uptime);
        QFETCH(QString, shownServer);
        QFETCH(QString, shownUptime);
        TavrinScreenWorld w;
        w.net.device(
            QStringLiteral("127.0.9.1"),
            QJsonDocument(
                QJsonObject{{"vpn", "up"}, {"activated", true}, {"server", server}, {"uptime", uptime}})
                .toJson(QJsonDocument::Compact));
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        // Switched only after the device's answer has arrived under English. status() must
        // therefore translate when it is called; text translated on arrival would still be English
        // here.
        setActiveLanguageCode(lang);
        const QVariantMap status = m->status();
        QCOMPARE(rowText(status, 0, "label"), mt("tavrin.server"));
        QCOMPARE(rowText(status, 0, "value"), shownServer);
        QCOMPARE(rowText(status, 1, "label"), mt("tavrin.uptime"));
        QCOMPARE(rowText(status, 1, "value"), shownUptime);
    }

    // A device that declined details: "online", the dot by its activation, only the address row.
    void limitedDevice() {
        TavrinScreenWorld w;
        // The first reply is the refusal of details, the second the separate activation answer.
        // Activation alone decides the dot and notActivated here.
        w.net.device(QStringLiteral("127.0.9.1"), R"({"ok":false,"vpn":true,"version":"9"})",
                     R"({"activated":false})");
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        const QVariantMap status = m->status();
        QCOMPARE(status.value("line").toString(), mt("tavrin.online"));
        QVERIFY(!status.value("dotGreen").toBool());
        QVERIFY(status.value("notActivated").toBool());
        // The refusal carried a version, "9", but nothing from a declined reply becomes a row, so
        // the address stands alone.
        QCOMPARE(status.value("rows").toList().size(), 1);
    }

    void countWithoutSlots() {
        TavrinScreenWorld w;
        // No slots and no purchase address: the count loses its "of N" part and buyUrl() is empty.
        w.account(0, QString());
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        QCOMPARE(m->countText(), QStringLiteral("Tavrins: 1"));
        QVERIFY(m->buyUrl().isEmpty());
    }

    // A failed first load shows the failure; a failed reload keeps the list, with the stale note.
    void listFailures() {
        TavrinScreenWorld w;
        // Set before the model exists, because its first load starts at once.
        w.service.json("GET", kDevices, QJsonObject{{"detail", "x"}}, 500);
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        QVERIFY(m->devicesFailed());
        QVERIFY(!m->hasList());
        // Replaces the failing reply, so the reload below succeeds and has to clear the failure
        // flag.
        w.devices({TavrinScreenWorld::device("tv-1", "Living room", true)});
        m->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!m->loadingDevices() && m->hasList(), kWait);
        QVERIFY(!m->devicesFailed());
        w.service.json("GET", kDevices, QJsonObject{{"detail", "x"}}, 500);
        m->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!m->loadingDevices(), kWait);
        QVERIFY(m->devicesFailed());
        // devicesFailed() and hasList() are independent. Both true means an old list with a failed
        // refresh; failure without a list is the first-load case above.
        QVERIFY(m->hasList());
        QCOMPARE(m->devices()->size(), 1);
    }

    // Nothing found: the sweep reports its progress and finds the device; a failed sweep says so;
    // a cancelled one says nothing.
    void sweep() {
        TavrinScreenWorld w;
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        QVERIFY(!m->found());
        QList<double> seen;
        // Keeps only changes of progress made during the search, so a signal that repeats the same
        // value adds nothing to the exact list compared below.
        connect(m.get(), &TavrinScreenModel::findChanged, this, [&] {
            if (m->searching() && (seen.isEmpty() || seen.last() != m->progress())) {
                seen << m->progress();
            }
        });
        // Added after discovery has ended, so only the sweep can find it.
        w.net.device(QStringLiteral("127.0.9.90"));
        m->scan();
        QVERIFY(m->searching() && m->sweeping());
        QCOMPARE(m->searchText(), mt("tavrin.checkingAddr"));
        QTRY_VERIFY_WITH_TIMEOUT(!m->searching(), kWait);
        QVERIFY(m->found());
        QCOMPARE(m->foundInfo()->host, QStringLiteral("127.0.9.90"));
        // Progress moves 32 addresses at a time out of 254. Address 90 lies between 64 and 96, so
        // the sweep reports 96/254 and stops there without going on to 128.
        QCOMPARE(seen, QList<double>({0, 32 / 254.0, 64 / 254.0, 96 / 254.0}));
        QVERIFY(m->findError().isEmpty());

        TavrinScreenWorld empty;
        auto n = empty.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*n), kWait);
        QStringList texts;
        // Collects each distinct text once, in order of appearance. The first belongs to the start
        // of the sweep, before any percentage is shown.
        connect(n.get(), &TavrinScreenModel::findChanged, this, [&] {
            if (n->searching() && !texts.contains(n->searchText())) {
                texts << n->searchText();
            }
        });
        n->scan();
        QTRY_VERIFY_WITH_TIMEOUT(!n->searching(), kWait);
        // The first step is 32 / 254 = 0.126, shown rounded as 13 %. With no device to stop it,
        // this sweep runs on to 100 % and only then reports the failure.
        QCOMPARE(texts.value(1), QStringLiteral("Scanning the network… 13 %"));
        QCOMPARE(texts.last(), QStringLiteral("Scanning the network… 100 %"));
        QCOMPARE(n->findError(), mt("tavrin.scanFailed"));
    }

    void sweepCancelled() {
        TavrinScreenWorld w;
        // Far longer than kWait, so the hanging request can't time out within the test's waits. If
        // the search ends, the cancellation ended it.
        w.net.timing.householdQuickTimeout = 60s;
        w.net.host(QStringLiteral("127.0.9.3"))
            .route("GET", QStringLiteral("/cgi-bin/info.sh"), LocalReply::faulty(LocalReply::Fault::Hang));
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        m->scan();
        // Cancelling must hit a request that is really under way; without this wait the sweep
        // might be stopped before it had asked anyone.
        QTRY_VERIFY_WITH_TIMEOUT(!w.net.askedFor(QStringLiteral("/cgi-bin/info.sh")).isEmpty(), kWait);
        m->cancelScan();
        QTRY_VERIFY_WITH_TIMEOUT(!m->searching(), kWait);
        QVERIFY(!m->sweeping());
        // A sweep that finds nothing sets scanFailed, as above; one stopped by the user must leave
        // the error empty.
        QVERIFY(m->findError().isEmpty());
        QVERIFY(!m->found());
    }

    void typedAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("asks");
        QTest::newRow("a device") << "127.0.9.50" << true << "" << true;
        QTest::newRow("nobody there") << "127.0.9.51" << false << "Nothing answered at 127.0.9.51." << true;
        // Refused by its form, before any request, though the user sees the same kind of message
        // as for a silent address.
        QTest::newRow("a path") << "127.0.9.50/cgi-bin" << false << "Nothing answered at 127.0.9.50/cgi-bin."
                                << false;
        QTest::newRow("a line break")
            << "127.0.9.5\n0" << false << "Nothing answered at 127.0.9.5 0." << false;
    }
    void typedAddress() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        TavrinScreenWorld w;
        w.net.device(QStringLiteral("127.0.9.50"));
        w.net.host(QStringLiteral("127.0.9.51"));
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        // Forgets whatever was asked during discovery, so that the "asks" check below sees only
        // requests caused by the typed address.
        w.net.asked.clear();
        m->setAddr(typed);
        m->checkManual();
        QTRY_VERIFY_WITH_TIMEOUT(!m->searching(), kWait);
        // QTEST compares with the column of the current data row by name, which is why "found" and
        // "asks" are not fetched above.
        QTEST(m->found(), "found");
        QCOMPARE(m->findError(), error);
        QTEST(!w.net.asked.isEmpty(), "asks");
    }

    // The pairing code: busy while it comes, shown as "482 913", polled for until a device appears,
    // then the dialog closes itself; polls never overlap and a failed one keeps polling.
    void pairing() {
        TavrinScreenWorld w;
        // The delay keeps the model in its busy state long enough for the calls below to be made
        // while the code is still on its way.
        w.service.route("POST", QStringLiteral("/device/generate-code"),
                        test::FakeService::delayed(LocalReply::json(R"({"code":"482913","ttl":590})"), 200));
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        QSignalSpy notices(m.get(), &TavrinScreenModel::notice);
        m->addTavrin();
        QCOMPARE(m->busy(), TavrinScreenModel::Busy::PairingCode);
        // Everything that waits for `busy` does nothing meanwhile.
        m->openRemoteCabinet(QStringLiteral("tv-1"));
        m->confirmDelete(QStringLiteral("tv-1"));
        m->addTavrin();
        QTRY_VERIFY_WITH_TIMEOUT(m->pairingOpen(), kWait);
        // One request although addTavrin() was called twice: the second call came while busy and
        // was dropped, not queued. The cabinet link and the removal were dropped in the same way.
        QCOMPARE(w.service.count(QStringLiteral("/device/generate-code")), 1);
        QCOMPARE(w.service.count(QStringLiteral("/tavrin/cabinet-link")), 0);
        QCOMPARE(w.service.count(QStringLiteral("/web/devices/revoke")), 0);
        QCOMPARE(w.service.lastJson(QStringLiteral("/device/generate-code")).value("platform").toString(),
                 QStringLiteral("tavrin"));
        QCOMPARE(m->busy(), TavrinScreenModel::Busy::Idle);
        // Six digits are split into two groups of three for reading only; copyCode() puts the code
        // on the clipboard without the space.
        QCOMPARE(m->pairingCode(), QStringLiteral("482 913"));
        // The ttl is in seconds: 590 / 60 = 9.83, shown as 10 min.
        QCOMPARE(m->pairingTtl(), QStringLiteral("Valid for 10 min. Tap to copy."));
        m->copyCode();
        QCOMPARE(w.copied, QStringLiteral("482913"));
        // takeLast() also removes the notice, so the later takeLast() can't pick up this one
        // again.
        QCOMPARE(notices.takeLast().at(0).toString(), mt("tavrin.codeCopied"));

        // A poll that hangs: no other poll starts while it waits; once it fails, polling goes on.
        w.tp.timing.apiReceiveTimeout = 1000ms;
        // Counted before the hang is set up, so that before + 1 is the one poll left waiting.
        const int before = w.service.count(kDevices);
        w.service.hang("GET", kDevices);
        QTRY_VERIFY_WITH_TIMEOUT(w.service.count(kDevices) == before + 1, kWait);
        // Well inside the 1000 ms receive timeout, so the hanging poll is still waiting when the
        // count is checked again.
        QTest::qWait(200);
        QCOMPARE(w.service.count(kDevices), before + 1);
        w.devices({TavrinScreenWorld::device("tv-1", "Living room", true)});
        // Going past before + 3 takes several new requests after the hanging one, so its failure
        // didn't end the polling.
        QTRY_VERIFY_WITH_TIMEOUT(w.service.count(kDevices) > before + 3, kWait);
        // These polls succeeded but returned only tv-1, which was in the list before pairing
        // began. Only a device that wasn't known closes the dialog.
        QVERIFY(m->pairingOpen());

        w.devices({TavrinScreenWorld::device("tv-1", "Living room", true),
                   TavrinScreenWorld::device("tv-2", "", true)});
        QTRY_VERIFY_WITH_TIMEOUT(!m->pairingOpen(), kWait);
        QVERIFY(!m->polling());
        QCOMPARE(notices.takeLast().at(0).toString(), mt("tavrin.added"));
        // The dialog may close before the list on the screen has been refreshed, hence a wait and
        // not a plain comparison.
        QTRY_COMPARE_WITH_TIMEOUT(m->devices()->size(), 2, kWait);
        // tv-2 has an empty label and gets a fixed name instead, in Cyrillic even though English
        // is in force.
        QCOMPARE(m->deviceRows().at(1).toMap().value("name").toString(), QStringLiteral("Таврин"));
    }

    // Closing the dialog by hand stops the polling and reloads the list; no code: a notice.
    void pairingClosedByHand() {
        TavrinScreenWorld w;
        w.service.json("POST", QStringLiteral("/device/generate-code"),
                       QJsonObject{{"code", "12"}, {"ttl", 60}});
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        m->addTavrin();
        QTRY_VERIFY_WITH_TIMEOUT(m->pairingOpen(), kWait);
        // A code that isn't six digits long is shown as it came, without grouping.
        QCOMPARE(m->pairingCode(), QStringLiteral("12"));
        // The model's first load already counts as one, so three means that further requests have
        // followed while the dialog was open.
        QTRY_VERIFY_WITH_TIMEOUT(w.service.count(kDevices) >= 3, kWait);
        m->closePairing();
        QVERIFY(!m->polling());
        // closePairing() itself starts a reload. The count is taken only after that load has
        // ended; otherwise its request could be mistaken for a poll that survived.
        QTRY_VERIFY_WITH_TIMEOUT(!m->loadingDevices(), kWait);
        const int after = w.service.count(kDevices);
        QTest::qWait(100);
        QCOMPARE(w.service.count(kDevices), after);

        QSignalSpy notices(m.get(), &TavrinScreenModel::notice);
        // The service's reason, "no_slots", isn't shown: the user gets the general notice, and the
        // dialog stays closed.
        w.service.json("POST", QStringLiteral("/device/generate-code"), QJsonObject{{"detail", "no_slots"}},
                       403);
        m->addTavrin();
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kWait);
        QCOMPARE(notices.at(0).at(0).toString(), mt("tavrin.codeFailed"));
        QVERIFY(!m->pairingOpen());
    }

    void remoteCabinet() {
        TavrinScreenWorld w;
        w.service.route("POST", QStringLiteral("/tavrin/cabinet-link"),
                        test::FakeService::delayed(LocalReply::json("{\"url\":\"https:"
                                                                    "//cab.example/x\"}"),
                                                   150));
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        m->openRemoteCabinet(QStringLiteral("tv-1"));
        QCOMPARE(m->busy(), TavrinScreenModel::Busy::Device);
        QCOMPARE(m->busyId(), QStringLiteral("tv-1"));
        // The busy state is also visible in the device's own row, so the list can mark the entry
        // whose link is being fetched.
        QVERIFY(m->deviceRows().at(0).toMap().value("busy").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(m->busy(), TavrinScreenModel::Busy::Idle, kWait);
        QCOMPARE(w.opened, QStringList{QStringLiteral("https://cab.example/x")});
        QCOMPARE(w.service.lastJson(QStringLiteral("/tavrin/cabinet-link")).value("device_id").toString(),
                 QStringLiteral("tv-1"));

        QSignalSpy notices(m.get(), &TavrinScreenModel::notice);
        // A successful reply with an empty url counts as a failure, because there is nothing to
        // open.
        w.service.json("POST", QStringLiteral("/tavrin/cabinet-link"), QJsonObject{{"url", ""}});
        m->openRemoteCabinet(QStringLiteral("tv-1"));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kWait);
        QCOMPARE(notices.at(0).at(0).toString(), mt("tavrin.cabinetLinkFailed"));
    }

    void removal() {
        TavrinScreenWorld w;
        w.service.json("POST", QStringLiteral("/web/devices/revoke"), QJsonObject{{"revoked", 1}});
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        QSignalSpy asked(m.get(), &TavrinScreenModel::deleteRequested);
        QSignalSpy notices(m.get(), &TavrinScreenModel::notice);
        // askDelete() only emits the question; the removal request is sent by confirmDelete(). In
        // the signal, argument 1 is the title and argument 2 the text, which names the device by
        // its label.
        m->askDelete(QStringLiteral("tv-1"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(1).toString(), mt("tavrin.deleteTitle"));
        QVERIFY(asked.at(0).at(2).toString().startsWith(QStringLiteral("“Living room” will disappear")));
        // Nothing is removed until confirmed.
        QCOMPARE(w.service.count(QStringLiteral("/web/devices/revoke")), 0);
        // Taken before the confirmation, so that a higher count afterwards proves the list was
        // reloaded.
        const int loads = w.service.count(kDevices);
        m->confirmDelete(QStringLiteral("tv-1"));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kWait);
        QCOMPARE(notices.at(0).at(0).toString(), mt("tavrin.deleted"));
        QTRY_VERIFY_WITH_TIMEOUT(w.service.count(kDevices) > loads, kWait);

        // The request succeeds but reports that nothing was revoked. The model has to read the
        // number and not just the status, and gives a different notice.
        w.service.json("POST", QStringLiteral("/web/devices/revoke"), QJsonObject{{"revoked", 0}});
        // Lets the reload started by the first removal finish before the next one is confirmed.
        QTRY_VERIFY_WITH_TIMEOUT(!m->loadingDevices(), kWait);
        m->confirmDelete(QStringLiteral("tv-1"));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, kWait);
        QCOMPARE(notices.at(1).at(0).toString(), mt("tavrin.deleteNone"));
    }

    // Rename: the service's refusal under the field, cleared by typing; a success closes and reloads.
    void rename() {
        TavrinScreenWorld w;
        // A 404 for the rename is shown as "not supported", and the dialog stays open so that the
        // typed name isn't lost.
        w.service.json("PATCH", QStringLiteral("/tavrin/devices/tv-1"), QJsonObject{{"detail", "x"}}, 404);
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        m->startRename(QStringLiteral("tv-1"));
        QVERIFY(m->renameOpen());
        QCOMPARE(m->renameInitial(), QStringLiteral("Living room"));
        m->saveRename(QStringLiteral("Dacha"));
        QVERIFY(m->renameSaving());
        QTRY_VERIFY_WITH_TIMEOUT(!m->renameSaving(), kWait);
        QCOMPARE(m->renameError(), mt("tavrin.renameUnsupported"));
        QVERIFY(m->renameOpen());
        m->renameEdited();
        QVERIFY(m->renameError().isEmpty());
        // Blanks alone count as an empty name and get the field's own error. Surrounding blanks
        // are trimmed as well: " Dacha " below is sent as "Dacha".
        m->saveRename(QStringLiteral("   "));
        QTRY_COMPARE_WITH_TIMEOUT(m->renameError(), mt("acct.fieldEmpty"), kWait);

        w.service.json("PATCH", QStringLiteral("/tavrin/devices/tv-1"), QJsonObject{{"ok", true}});
        const int loads = w.service.count(kDevices);
        m->saveRename(QStringLiteral(" Dacha "));
        QTRY_VERIFY_WITH_TIMEOUT(!m->renameOpen(), kWait);
        QCOMPARE(w.service.lastJson(QStringLiteral("/tavrin/devices/tv-1")).value("label").toString(),
                 QStringLiteral("Dacha"));
        QTRY_VERIFY_WITH_TIMEOUT(w.service.count(kDevices) > loads, kWait);
    }

    void lastSeen_data() {
        QTest::addColumn<QString>("lastSeen");
        QTest::addColumn<QString>("line");
        // All ages are measured from 12:00 UTC on 1 March 2026, set in lastSeen(). Anything under
        // two minutes reads "just now", and so does a time in the future, which would otherwise
        // give a negative age.
        QTest::newRow("a minute ago") << "2026-03-01T11:59:00Z"
                                      << "Offline · last seen just now";
        QTest::newRow("in the future") << "2026-03-01T12:30:00Z"
                                       << "Offline · last seen just now";
        QTest::newRow("two minutes") << "2026-03-01T11:58:00Z"
                                     << "Offline · last seen 2 min ago";
        // Ages are cut down, not rounded: 59 min 30 s stays 59 min, and the full hour in the next
        // row is where hours begin.
        QTest::newRow("59 minutes") << "2026-03-01T11:00:30Z"
                                    << "Offline · last seen 59 min ago";
        QTest::newRow("an hour") << "2026-03-01T11:00:00Z"
                                 << "Offline · last seen 1 h ago";
        // One second short of a day is still 23 h; the next row, exactly 24 hours, is the first to
        // count as a day.
        QTest::newRow("23 hours") << "2026-02-28T12:00:01Z"
                                  << "Offline · last seen 23 h ago";
        QTest::newRow("a day") << "2026-02-28T12:00:00Z"
                               << "Offline · last seen 1 d ago";
        // Equal to 11:00:00 UTC on the same day, so one hour before the fixed clock. The service's
        // time may come as ISO text or as a number of seconds, with or without a fraction.
        QTest::newRow("seconds since the epoch") << "1772362800"
                                                 << "Offline · last seen 1 h ago";
        QTest::newRow("with a fraction") << "1772362799.5"
                                         << "Offline · last seen 1 h ago";
        // Text that can't be read as a time is shown as it stands, without "ago".
        QTest::newRow("no time") << "yesterday"
                                 << "Offline · last seen yesterday";
    }
    void lastSeen() {
        QFETCH(QString, lastSeen);
        TavrinScreenWorld w;
        // A fixed clock makes the boundary rows exact; with the real time the results would change
        // from run to run.
        w.tp.clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        // Given a name so that the pointer from constData() stays valid while the device record is
        // built.
        const QByteArray seen = lastSeen.toUtf8();
        w.devices({TavrinScreenWorld::device("tv-1", "Living room", false, seen.constData())});
        auto m = w.model();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*m), kWait);
        QTEST(m->deviceRows().at(0).toMap().value("line").toString(), "line");
    }

    // The local cabinet opens only as plain http to a device on the local network.
    void devicePages_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opens");
        QTest::newRow("private address") << "http://192.168.9.1/" << true;
        QTest::newRow("with a port") << "http://10.0.0.7:8080/" << true;
        QTest::newRow("link-local") << "http://169.254.3.4/" << true;
        QTest::newRow("loopback") << "http://127.0.9.77:5000/" << true;
        // A host name is accepted as well as a numeric address.
        QTest::newRow("typed name") << "http://tavrin.lan/" << true;
        QTest::newRow("public address") << "http://203.0.113.5/" << false;
        // The address is private, but the scheme alone is enough to refuse it.
        QTest::newRow("https elsewhere") << "https://192.168.9.1/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // User info and a query each rule out a page that would otherwise open, since the same
        // address without them is accepted in the first row.
        QTest::newRow("user info") << "http://u:p@192.168.9.1/" << false;
        QTest::newRow("query") << "http://192.168.9.1/?x=1" << false;
    }
    void devicePages() {
        QFETCH(QString, page);
        QFETCH(bool, opens);
        TavrinScreenWorld w;
        QCOMPARE(w.services().openDevicePage(QUrl(page)), opens);
        // The return value alone isn't enough: a refused page must not reach the opener at all,
        // and an accepted one must arrive there once and unchanged.
        QCOMPARE(w.opened, opens ? QStringList{QUrl(page).toString()} : QStringList{});
    }

    // Leaving the tab ends the discovery's mDNS look-up, the sweep (its requests abort) and the
    // pairing poll.
    void leavingEndsEverything() {
        TavrinScreenWorld w;
        // Both limits lie far beyond kWait, so the look-up and the requests can't expire within
        // the waits below. What ends after the reset was ended by the reset.
        w.net.timing.householdQuickTimeout = 60s;
        w.net.timing.householdMdnsCutoff = 60s;
        test::SilentHost silent;
        // Has to listen on the household port, the one the sweep connects to; its open connections
        // show whether a sweep request is still alive.
        QVERIFY(silent.listen(QStringLiteral("127.0.9.3"), w.net.endpoints.householdPort));
        auto m = w.model();
        // Not settled(): with the long cutoff the mDNS look-up keeps checking() true, and that
        // wait would run out.
        QTRY_VERIFY_WITH_TIMEOUT(!m->loadingDevices(), kWait);
        QVERIFY(m->checking());
        // Exactly one socket also shows that earlier tests left none behind, which the count of
        // zero below relies on.
        QCOMPARE(mdnsOpenSockets(), 1);
        m->addTavrin();
        QTRY_VERIFY_WITH_TIMEOUT(m->pairingOpen(), kWait);
        m->scan();
        // Look-up, pairing poll and sweep are now all under way together, so the reset has
        // something of each to end.
        QTRY_COMPARE_WITH_TIMEOUT(silent.open(), 1, kWait);
        // Destroying the model stands for leaving the tab; no cancelScan() or closePairing() comes
        // first, so the destruction alone has to stop everything.
        m.reset();
        QTRY_COMPARE_WITH_TIMEOUT(mdnsOpenSockets(), 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(silent.open(), 0, kWait);
        // Counted once the sockets are gone; any poll still running would raise the number during
        // the pause that follows.
        const int polls = w.service.count(kDevices);
        QTest::qWait(100);
        QCOMPARE(w.service.count(kDevices), polls);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here; without it
// the class's meta-object code would be missing at link time.
MIRVALO_TEST_GUILESS_MAIN(TestTavrinScreenModel)
#include "test_tavrin_screen_model.moc"
