// The support page, about card and legal page models without a window, against the fake service,
// a settings store that can fail and a clock the test sets.
#include "api/api_fixture.h"
#include "app/open_link.h"
#include "content/app_version.h"
#include "content/faq_store.h"
#include "content/support_queue.h"
#include "diag/diag_log.h"
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "platform/clipboard.h"
#include "support/test_main.h"
#include "ui/screens/about_model.h"
#include "ui/screens/diag_send_model.h"
#include "ui/screens/diag_send_rules.h"
#include "ui/screens/legal_model.h"
#include "ui/screens/support_model.h"
#include "ui/screens/support_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kSupport = QStringLiteral("/api/web/support");
const QString kFaq = QStringLiteral("/api/content/faq");

// Notes each link before it answers, so refused links are listed too. Links are kept fully
// encoded, which is why a space in a mail subject is compared as %20.
class RecordingOpener final : public LinkOpener {
public:
    bool launch(const QUrl& url) override {
        opened << url.toString(QUrl::FullyEncoded);
        return answer;
    }
    QStringList opened;
    bool answer = true;
};

// The language is part of each text, so a test can tell from the question alone which language's
// answer the page shows.
QJsonArray faqItems(const QString& lang) {
    return QJsonArray{QJsonObject{{"q", lang + " q"}, {"a", lang + " a"}}};
}

// Everything the page and the card work with, over the fake service.
struct SupportWorld : ApiFixture {
    SupportWorld() {
        lang.load();
        lang.setLangName(QStringLiteral("en"));
        // The expected version texts show 119 and not this 5: with a build reported by the
        // platform, the app shows its own number.
        platform.system.build = QStringLiteral("5");
        // A fixed local time, because the end of the diagnostics is shown as local date and time
        // and compared as text.
        platform.clock.set(QDateTime(QDate(2026, 3, 5), QTime(14, 30), Qt::LocalTime));
    }
    // Sets both the body and the status, and a later call replaces the answer. The rows named
    // offline get a 400 from a server that does answer, not a lost connection.
    void serveSupport(bool takes) {
        service.json("POST", kSupport, QJsonObject{{"ok", takes}}, takes ? 200 : 400);
    }
    // The FAQ per language; the Russian answer comes late.
    void serveFaq(int ruDelayMs = 0) {
        // The delay is captured by value because the handler runs long after serveFaq() has
        // returned. The language is read from each request, so one route serves both.
        service.route("GET", kFaq, [ruDelayMs](const LocalRequest& request) {
            const QString l = request.query.queryItemValue("lang");
            LocalReply reply = LocalReply::json(QJsonDocument(faqItems(l)).toJson());
            reply.delayMs = l == QLatin1String("ru") ? ruDelayMs : 0;
            return reply;
        });
    }
    // The services must be set before start(), which begins the FAQ request and the sending of
    // queued messages. The page uses services owned by this world, so it has to be destroyed
    // first; tests get that by declaring the world before the page.
    std::unique_ptr<SupportModel> openPage() {
        auto page = std::make_unique<SupportModel>();
        page->setServices(&services);
        page->start();
        return page;
    }

    // The order of the members matters: the queue needs the journal, the FAQ store needs the
    // language, and `services` refers to them all. It is therefore built last and destroyed first.
    LangController lang{platform.platform()};
    DiagLog diag{platform.platform()};
    SupportQueue queue{platform.settings, platform.clock, &diag};
    FaqStore faq{platform.settings, lang};
    RecordingOpener opener;
    SupportServices services{SupportServices::Deps{
        *api, queue, faq, lang, opener, platform.system, platform.clock, &diag,
        QStringLiteral("https://t.me/MirvaloSupportBot"), QStringLiteral("support@mirvalo.test")}};
};

QStringList questions(const SupportModel& page) {
    QStringList out;
    for (const FaqItem& item : page.faq()) {
        out << item.q;
    }
    return out;
}

} // namespace

// Each test makes a fresh SupportWorld, sets the answers of the fake service, and drives a model
// directly. Network work finishes in the event loop, hence the QTRY_ macros; a plain QCOMPARE
// right after a call means that the change must be immediate.
class TestSupportModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opening_data() {
        // `stored` messages wait before the page opens; `queued` is how many are left afterwards.
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing queued") << 0 << true << 0 << "";
        QTest::newRow("three queued, online") << 3 << true << 0 << "Queued messages sent: 3.";
        QTest::newRow("three queued, offline") << 3 << false << 3 << "";
    }
    void opening() {
        QFETCH(int, stored);
        QFETCH(bool, online);
        QFETCH(int, queued);
        QFETCH(QString, notice);
        SupportWorld w;
        w.serveSupport(online);
        w.serveFaq();
        // Filled before the page opens, because opening it is what sends the queue.
        for (int i = 0; i < stored; ++i) {
            w.queue.enqueue(QStringLiteral("queued %1").arg(i), QStringLiteral("1.0.0"));
        }
        auto page = w.openPage();
        QCOMPARE(page->version(), QStringLiteral("1.0.0+119"));
        QTRY_COMPARE(w.service.count(kFaq), 1);
        QTRY_COMPARE(questions(*page), QStringList{"en q"});
        // Sending is tried in the offline row as well: three requests go out, yet all three
        // messages stay queued.
        QTRY_COMPARE(w.service.count(kSupport), stored);
        QTRY_COMPARE(page->queued(), queued);
        // The notice counts what was delivered, so it stays empty both with nothing queued and
        // with nothing accepted.
        QTRY_COMPARE(page->notice(), notice);
    }

    void sending_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("storeWorks");
        // An empty key marks the row where send() must do nothing. `kept` tells whether the typed
        // text is still in the input afterwards.
        QTest::addColumn<QString>("noticeKey");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("queued");
        QTest::newRow("blank does nothing") << " \n\t " << true << true << "" << true << 0;
        QTest::newRow("delivered") << "  It will not connect\n"
                                   << true << true << "support.sent" << false << 0;
        QTest::newRow("offline: saved")
            << "It will not connect" << false << true << "support.offline" << false << 1;
        // The only attempt that leaves the text in the input: it was neither delivered nor stored,
        // so clearing it would lose the message.
        QTest::newRow("offline, store fails: kept")
            << "It will not connect" << false << false << "acct.failedRetry" << true << 0;
        // A message that was delivered never needs the store, so its failure must not show.
        QTest::newRow("delivered, store fails")
            << "It will not connect" << true << false << "support.sent" << false << 0;
    }
    void sending() {
        QFETCH(QString, typed);
        QFETCH(bool, online);
        QFETCH(bool, storeWorks);
        QFETCH(QString, noticeKey);
        QFETCH(bool, kept);
        SupportWorld w;
        w.serveSupport(online);
        w.serveFaq();
        auto page = w.openPage();
        QTRY_COMPARE(w.service.count(kFaq), 1);
        // The store starts to fail only after the page's own FAQ request has gone out, so the
        // failure is aimed at the sending.
        w.platform.settings.failWrites = !storeWorks;
        page->setMessage(typed);
        // Set up just before send(), so each change it counts comes from the sending.
        QSignalSpy sending(page.get(), &SupportModel::sendingChanged);
        page->send();
        if (noticeKey.isEmpty()) {
            QCOMPARE(sending.size(), qsizetype(0));
            QCOMPARE(w.service.count(kSupport), 0);
        } else {
            // Must hold as soon as send() returns; that is what lets the second press be ignored.
            QVERIFY(page->sending());
            // A second press while it runs starts nothing.
            page->send();
            QTRY_VERIFY(!page->sending());
            QCOMPARE(w.service.count(kSupport), 1);
            const QJsonObject body = w.service.lastJson(kSupport);
            // The service gets the trimmed text: "  It will not connect\n" arrives without the
            // spaces in front and the line break.
            QCOMPARE(body.value("text").toString(), typed.trimmed());
            QCOMPARE(body.value("app_version").toString(), QStringLiteral("1.0.0+119"));
            QCOMPARE(page->notice(), mt(noticeKey));
            QCOMPARE(page->noticeFailed(), noticeKey == QLatin1String("acct.failedRetry"));
        }
        // Text that stays is compared as typed, untrimmed, so the blank row must still hold its
        // spaces, line break and tab.
        QCOMPARE(page->message(), kept ? typed : QString());
        w.platform.settings.failWrites = false;
        // QTEST reads the expected number from the data column itself, which is why `queued` is
        // not fetched above. The page and the queue must agree on it.
        QTEST(page->queued(), "queued");
        QTEST(w.queue.pendingCount(), "queued");
    }

    // A flush started elsewhere (the tunnel came up) shows on the open page.
    void aFlushElsewhereShowsOnThePage() {
        SupportWorld w;
        w.serveSupport(false);
        w.serveFaq();
        w.queue.enqueue(QStringLiteral("waiting"), std::nullopt);
        // Opening the page tries the message, but the service refuses it, so it is still waiting.
        auto page = w.openPage();
        QTRY_COMPARE(page->queued(), 1);
        w.serveSupport(true);
        // Started on the queue and not through the page, so the page can only learn of it from the
        // queue.
        w.queue.flushInBackground(*w.api);
        QTRY_COMPARE(page->queued(), 0);
        QCOMPARE(page->notice(), QStringLiteral("Queued messages sent: 1."));
    }

    // The FAQ follows the language; an answer for the language left behind is dropped (and kept in
    // its own language's cache).
    void aLanguageChangeReloadsTheFaq() {
        SupportWorld w;
        // Set before the page opens, so the first FAQ request is already the slow Russian one. The
        // 400 ms leave time to change the language while it is under way.
        w.lang.setLangName(QStringLiteral("ru"));
        w.serveFaq(400);
        auto page = w.openPage();
        // Until the first answer arrives, and with nothing cached, the page shows the built-in
        // questions.
        QCOMPARE(page->faq(), FaqStore::builtIn());
        QTRY_COMPARE(w.service.count(kFaq), 1);
        w.lang.setLangName(QStringLiteral("en"));
        // English has no cached answer either, so the change brings the built-in list back at
        // once.
        QCOMPARE(page->faq(), FaqStore::builtIn());
        QTRY_COMPARE(questions(*page), QStringList{"en q"});
        // The cache entry is the sign that the late Russian answer has arrived. Without this wait
        // the next check would pass before there was anything to drop.
        QTRY_VERIFY(w.platform.settings.contains(FaqStore::cacheKey(QStringLiteral("ru"))));
        QCOMPARE(questions(*page), QStringList{"en q"});
        // A closed page hears of no language change.
        page.reset();
        w.lang.setLangName(QStringLiteral("ru"));
        // The two requests are one for Russian and one for English; the change after the page was
        // destroyed adds none.
        QCOMPARE(w.service.count(kFaq), 2);
    }

    void theInputIsBounded() {
        SupportWorld w;
        auto page = w.openPage();
        // 1024 * 1024 is 1,048,576 characters, cut to kMaxTextLength by the model itself, so no
        // input field is needed to keep the bound.
        page->setMessage(QString(1024 * 1024, QLatin1Char('x')));
        QCOMPARE(page->message().size(), qsizetype(SupportQueue::kMaxTextLength));
        QVERIFY(page->atLimit());
        // A surrogate pair across the bound is not cut in half.
        const QString emoji = QString::fromUtf8("😀");
        // The emoji takes two UTF-16 units, so the text is one unit over the bound. A plain cut
        // would leave half of the pair; the whole emoji has to go, which ends one short of the
        // bound, and atLimit() is false.
        page->setMessage(QString(SupportQueue::kMaxTextLength - 1, QLatin1Char('x')) + emoji);
        QCOMPARE(page->message().size(), qsizetype(SupportQueue::kMaxTextLength - 1));
        QVERIFY(!page->atLimit());
    }

    // A megabyte on the clipboard: only what fits the room left reaches the input.
    void aPasteTakesOnlyWhatFits() {
        SupportWorld w;
        auto page = w.openPage();
        // This is the application's real clipboard and not the fake one, as pasteFit() reads from
        // there.
        QGuiApplication::clipboard()->setText(QString(1024 * 1024, QLatin1Char('p')));
        QCOMPARE(page->pasteFit(300).size(), qsizetype(300));
        QCOMPARE(page->pasteFit(0), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("ab😀"));
        // "ab😀" is four units long. With room for three, the third would be half of the emoji, so
        // only "ab" is taken.
        QCOMPARE(page->pasteFit(3), QStringLiteral("ab"));
    }

    void otherWays_data() {
        QTest::addColumn<bool>("systemTakes");
        QTest::newRow("opened") << true;
        QTest::newRow("refused") << false;
    }
    void otherWays() {
        QFETCH(bool, systemTakes);
        SupportWorld w;
        w.opener.answer = systemTakes;
        auto page = w.openPage();
        page->openTelegram();
        page->openEmail();
        // Both links are tried whatever the system answers, and the subject's space must arrive
        // encoded. Only the notice differs between the rows.
        QCOMPARE(w.opener.opened, (QStringList{"https://t.me/MirvaloSupportBot",
                                               "mailto:support@mirvalo.test?subject=Mirvalo%20App"}));
        QCOMPARE(page->notice(), systemTakes ? QString() : mt(QStringLiteral("acct.failedRetry")));
    }

    // A bot link the system refused stays on the page to be copied; one it takes clears it.
    void anUnopenedBotLinkCanBeCopied() {
        SupportWorld w;
        MemoryClipboard clipboard;
        // The world's own services are made without a clipboard, so this test builds a set that
        // has one. The clipboard is declared first and so outlives the services and the page that
        // use it.
        SupportServices services{SupportServices::Deps{*w.api, w.queue, w.faq, w.lang, w.opener,
                                                       w.platform.system, w.platform.clock, &w.diag,
                                                       QStringLiteral("https://t.me/MirvaloSupportBot"),
                                                       QStringLiteral("support@mirvalo.test"), &clipboard}};
        // start() is not called: the link actions work without the FAQ and the queue.
        SupportModel page;
        page.setServices(&services);
        w.opener.answer = false;
        page.openTelegram();
        QCOMPARE(page.unopened()->link(), QStringLiteral("https://t.me/MirvaloSupportBot"));
        // The link is offered for copying, so there is no failure notice beside it.
        QCOMPARE(page.notice(), QString());
        QVERIFY(!page.unopened()->copied());
        page.unopened()->copy();
        QCOMPARE(clipboard.text(), QStringLiteral("https://t.me/MirvaloSupportBot"));
        QVERIFY(page.unopened()->copied());
        w.opener.answer = true;
        page.openTelegram();
        QCOMPARE(page.unopened()->link(), QString());
    }

    void aMailAddressCarriesNothingElse_data() {
        QTest::addColumn<QString>("address");
        // Each row would turn one address into something more or into none: a hidden copy through
        // the query, a second recipient after the comma, a space inside, or nothing at all.
        QTest::newRow("query") << "a@b.c?bcc=x@y.z";
        QTest::newRow("two") << "a@b.c,x@y.z";
        QTest::newRow("blank") << "a b@c.d";
        QTest::newRow("empty") << "";
    }
    void aMailAddressCarriesNothingElse() {
        QFETCH(QString, address);
        RecordingOpener opener;
        QVERIFY(!openMail(address, opener));
        // The opener would accept anything, so an empty list shows that the address was turned
        // down before it got there.
        QVERIFY(opener.opened.isEmpty());
    }

    void versionTaps_data() {
        // Each number is the pause before a tap, so the first is 0. `taps` is the count left after
        // the last tap.
        QTest::addColumn<QList<int>>("gapsMs");
        QTest::addColumn<bool>("diagOn");
        QTest::addColumn<int>("consents");
        QTest::addColumn<int>("taps");
        // The seventh tap asks for consent and sets the count back to 0, so fourteen quick taps
        // ask twice.
        QTest::newRow("seven quick taps") << QList<int>{0, 500, 500, 500, 500, 500, 500} << false << 1 << 0;
        QTest::newRow("just under two seconds")
            << QList<int>{0, 1999, 1999, 1999, 1999, 1999, 1999} << false << 1 << 0;
        // The count runs 1, 2, 3, then the pause of 2000 ms makes the next tap 1 again, and five
        // more reach 6: one short of asking. A pause of 1999 ms, in the row above, still goes on
        // counting.
        QTest::newRow("a pause restarts at 1")
            << QList<int>{0, 500, 500, 2000, 500, 500, 500, 500, 500} << false << 0 << 6;
        QTest::newRow("six") << QList<int>{0, 100, 100, 100, 100, 100} << false << 0 << 6;
        QTest::newRow("diagnostics on: nothing")
            << QList<int>{0, 500, 500, 500, 500, 500, 500} << true << 0 << 0;
        QTest::newRow("fourteen quick taps") << QList<int>(14, 300) << false << 2 << 0;
    }
    void versionTaps() {
        QFETCH(QList<int>, gapsMs);
        QFETCH(bool, diagOn);
        SupportWorld w;
        if (diagOn) {
            w.diag.enable();
        }
        AboutModel about;
        about.setServices(&w.services);
        QSignalSpy consent(&about, &AboutModel::consentRequested);
        for (int gap : gapsMs) {
            // The clock moves only here, before the tap, so the gaps are exact and the test does
            // not really wait.
            w.platform.clock.advanceMs(gap);
            about.versionTap();
        }
        QTEST(int(consent.size()), "consents");
        QTEST(about.taps(), "taps");
        // The time is noted on each tap, even with diagnostics on, when taps are not counted.
        QCOMPARE(about.lastTap(), w.platform.clock.now());
    }

    void consentAndTheDiagnosticRow() {
        SupportWorld w;
        // From the fixed time of 5 March, 14:30, a period of 24 hours ends on 6 March at 14:30,
        // the text expected below.
        w.platform.timing.diagConsentPeriod = std::chrono::hours(24);
        AboutModel about;
        about.setServices(&w.services);
        QSignalSpy diagChanged(&about, &AboutModel::diagChanged);
        // Saying no must leave the journal off and the row hidden; only the second answer switches
        // them on.
        about.answerConsent(false);
        QVERIFY(!w.diag.active());
        QVERIFY(!about.diagShown());
        about.answerConsent(true);
        QVERIFY(w.diag.active());
        QVERIFY(about.diagShown());
        QVERIFY(diagChanged.size() > 0);
        QCOMPARE(about.diagUntil(), diagUntilText(w.diag.until()));
        QCOMPARE(about.diagUntil(), QStringLiteral("06.03, 14:30"));
        about.turnOffDiag();
        // Switching off finishes later, so it is waited for, while consent takes effect at once.
        QTRY_VERIFY(!w.diag.active());
        QVERIFY(!about.diagShown());
        QCOMPARE(about.diagUntil(), QString());
    }

    void versionLabel_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("label");
        // A build of 5 or 7 from the platform shows as 119 in these rows, and a missing one as a
        // dash in the label and as nothing in the short version. An empty or blank version becomes
        // 1.0.0.
        QTest::newRow("version and build") << "2.1.0"
                                           << "5"
                                           << "2.1.0+119"
                                           << "2.1.0|119";
        QTest::newRow("no build") << "2.1.0"
                                  << ""
                                  << "2.1.0"
                                  << "2.1.0|—";
        QTest::newRow("nothing from the platform") << ""
                                                   << ""
                                                   << "1.0.0"
                                                   << "1.0.0|—";
        QTest::newRow("blank version, a build") << "  "
                                                << "7"
                                                << "1.0.0+119"
                                                << "1.0.0|119";
    }
    void versionLabel() {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, label);
        SupportWorld w;
        // Set after the world has built its services but before the card gets them, so the label
        // must not be read while the services are being constructed.
        w.platform.system.version = version;
        w.platform.system.build = build;
        QTEST(appVersionShort(w.platform.system), "shortVersion");
        QCOMPARE(appLabel(w.platform.system), label);
        AboutModel about;
        about.setServices(&w.services);
        QCOMPARE(about.version() + "|" + about.build(), label);
        // Worked out once per run: a second card shows the same.
        w.platform.system.version = QStringLiteral("9.9.9");
        AboutModel second;
        second.setServices(&w.services);
        // Each row expects a different label from a world of its own, so what is remembered
        // belongs to that world and not to the whole process.
        QCOMPARE(second.version() + "|" + second.build(), label);
    }

    void legalPages_data() {
        // The enum travels as an int, which QTest can store in a column without registering a
        // type, and is cast back in the test.
        QTest::addColumn<int>("doc");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("draft");
        QTest::newRow("privacy") << int(LegalModel::Privacy) << "legal.privacyTitle"
                                 << "legal.privacyBody" << false;
        QTest::newRow("terms") << int(LegalModel::Terms) << "legal.termsTitle"
                               << "legal.termsBody" << true;
        QTest::newRow("eula") << int(LegalModel::Eula) << "legal.eulaTitle"
                              << "legal.eulaBody" << true;
    }
    void legalPages() {
        QFETCH(int, doc);
        // The model gives text keys and not translated texts, so no language, service or world is
        // needed.
        LegalModel legal;
        legal.setDoc(LegalModel::Doc(doc));
        QTEST(legal.titleKey(), "title");
        QTEST(legal.bodyKey(), "body");
        QTEST(legal.draft(), "draft");
    }
};

MIRVALO_TEST_MAIN(TestSupportModels)
#include "test_support_models.moc"
