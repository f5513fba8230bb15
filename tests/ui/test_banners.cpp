// The trial and update banners' models and the root's update prompt, without a window.
#include "../app/shell_world.h"
#include "demo/local_http_server.h"
#include "i18n/mstrings.h"
#include "platform/clipboard.h"
#include "support/test_main.h"
#include "ui/screens/trial_banner_model.h"
#include "ui/screens/update_banner_model.h"
#include "update/update_check.h"
#include "update/update_prompt.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <time.h>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kFeedPath = QStringLiteral("/vpnapi/dl/latest");

// Holds an installation until told how it ended.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Wakes only a run that is already waiting, so tests emit it after they have started the
    // update.
    void opened();
};

// A QCoro task runs at once up to its first suspension, so the 0.42 is reported before the call
// returns and tests can check 42 % right after pressing update. The gate is held by pointer and
// must outlive the run.
QCoro::Task<UpdateOutcome> gatedRun(Gate* gate, UpdateOutcome outcome, std::function<void(double)> progress) {
    progress(0.42);
    // The limit keeps a forgotten gate from hanging the test. Its result is not looked at, so
    // after ten seconds the run ends with the same outcome as if the gate had opened.
    co_await qCoro(gate, &Gate::opened, std::chrono::seconds(10));
    co_return outcome;
}

// The end is written as UTC text in whole seconds, so milliseconds in expiry are lost. A test that
// compares the parsed end exactly has to start from a whole second.
Account trialAccount(const QDateTime& expiry, bool trial = true, bool pending = false) {
    Account a;
    a.isTrial = trial;
    a.trialPending = pending;
    a.expiresAt = expiry.toUTC().toString(Qt::ISODate);
    return a;
}

// The root's prompt over a local release feed, and the installations it asks for.
struct PromptWorld {
    // The members, check and prompt included, are already built when this body runs, so what is
    // set here reaches them only through tp. The feed listens before its origin is used in the two
    // addresses.
    PromptWorld() {
        tp.timing.updateConnectTimeout = 5s;
        tp.timing.updateReceiveTimeout = 5s;
        tp.timing.updateCheckLimit = 10s;
        tp.system.version = QStringLiteral("1.2.0");
        feed.listen();
        tp.endpoints.releaseFeed = QUrl(feed.origin() + kFeedPath);
        tp.endpoints.releaseListing = QUrl(feed.origin() + QStringLiteral("/repos/x/y/releases"));
        offer(QStringLiteral("v1.3.0"));
    }
    // Replaces what the feed answers from the next request on, always with a list of one release.
    // A minimum above the running 1.2.0 is what makes the update mandatory. The tag is also the
    // end of the release page's address, which the tests compare later.
    void offer(const QString& tag, const QString& minimum = {}) {
        QJsonObject release{{"tag_name", tag}, {"html_url", "https://example.test/r/" + tag}};
        if (!minimum.isEmpty()) {
            release.insert("min_supported_version", minimum);
        }
        feed.route("GET", kFeedPath, LocalReply::json(QJsonDocument(QJsonArray{release}).toJson()));
    }
    // Counts requests that have reached the feed, which may be before the prompt has handled the
    // answer.
    int checks() const { return int(feed.requestsTo(kFeedPath).size()); }
    // Runs a trigger and waits for its check to answer.
    void trigger(UpdateTrigger t, bool expectCheck = true) {
        // The count is taken before the trigger, so that a request from an earlier one does not
        // end the wait.
        const int before = checks();
        prompt.maybeCheck(t);
        // A missing check only warns here; the caller's own comparison has to fail the test. Pass
        // false for expectCheck where no request should come, or the full five seconds are spent
        // waiting.
        if (expectCheck && !QTest::qWaitFor([&] { return checks() > before; }, 5000)) {
            qWarning("no update check came");
        }
        // The request was counted on arrival, so its answer still needs a turn of the event loop.
        // When no check is expected, this pause gives an unwanted one time to show up in checks().
        QTest::qWait(30);
    }

    TestPlatform tp;
    LocalHttpServer feed;
    UpdateCheck check{tp.platform()};
    Gate gate;
    // Read when a run starts, so a test sets it before pressing update. The default, failed, is
    // the way that leads to the release page.
    UpdateOutcome outcome = UpdateOutcome::failed;
    QList<UpdateInfo> runs;
    QStringList opened;
    bool openerWorks = true;
    MemoryClipboard clipboard;
    // Declared last because it uses check and clipboard and its callbacks reach runs, opened and
    // gate through this: it is built after them and destroyed before them.
    UpdatePrompt prompt{check,
                        [this](UpdateInfo info, UpdatePrompt::Progress progress) {
                            runs << info;
                            return gatedRun(&gate, outcome, std::move(progress));
                        },
                        [this](const QString& url) {
                            opened << url;
                            return openerWorks;
                        },
                        &clipboard};
};

} // namespace

// Lets the enum be a column type in the data table of triggers(). It has to stand outside any
// namespace.
Q_DECLARE_METATYPE(UpdateTrigger)

class TestBanners : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // A zone with daylight-saving changes, for the calendar-day count.
        qputenv("TZ", "Europe/Berlin");
        // The C library takes up the changed TZ only after this call.
        tzset();
        // The titles are compared with literal English text.
        setActiveLanguageCode(QStringLiteral("en"));
    }

    // Both limits are inclusive and tested to the second: a trial is due from 72 hours before its
    // end until 14 days after it. The last two rows have an hour left, well inside that window, so
    // only the flag can turn them down.
    void trialDue_data() {
        QTest::addColumn<qint64>("left"); // seconds from now to the end
        QTest::addColumn<bool>("trial");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("due");
        constexpr qint64 hour = 3600;
        QTest::newRow("72 h ahead") << 72 * hour << true << false << true;
        QTest::newRow("72 h and 1 s ahead") << 72 * hour + 1 << true << false << false;
        QTest::newRow("ended 14 days ago") << -14 * 24 * hour << true << false << true;
        QTest::newRow("ended 14 days and 1 s ago") << -14 * 24 * hour - 1 << true << false << false;
        QTest::newRow("not a trial") << hour << false << false << false;
        QTest::newRow("activation pending") << hour << true << true << false;
    }
    void trialDue() {
        QFETCH(qint64, left);
        QFETCH(bool, trial);
        QFETCH(bool, pending);
        QFETCH(bool, due);
        // A fixed time in whole seconds, so the end survives the trip through the account's text
        // and can be compared exactly.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0, 0));
        const auto end = TrialBanner::dueFor(trialAccount(now.addSecs(left), trial, pending), now);
        QCOMPARE(end.has_value(), due);
        if (due) {
            QCOMPARE(*end, now.addSecs(left));
        }
    }

    // An absent end, an end that is not a date and no account at all each give no banner.
    void trialDueNeedsAReadableEnd() {
        const QDateTime now = QDateTime::currentDateTime();
        Account a = trialAccount(now);
        a.expiresAt.reset();
        QVERIFY(!TrialBanner::dueFor(a, now));
        a.expiresAt = QStringLiteral("soon");
        QVERIFY(!TrialBanner::dueFor(a, now));
        QVERIFY(!TrialBanner::dueFor(std::nullopt, now));
    }

    // Days are counted on the local calendar, not as spans of 24 hours.
    void trialTitle_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        const QDate day(2026, 6, 1);
        const QDateTime noon(day, QTime(12, 0));
        QTest::newRow("later today") << noon << QDateTime(day, QTime(23, 59)) << "Your trial ends today"
                                     << "Access until 01.06";
        // Only an hour and a half ahead, yet past midnight, so it is already tomorrow.
        QTest::newRow("tomorrow just after midnight")
            << QDateTime(day, QTime(23, 0)) << QDateTime(day.addDays(1), QTime(0, 30))
            << "Your trial ends tomorrow"
            << "Access until 02.06";
        // Almost 36 hours ahead and still tomorrow; the next row is two minutes later and counts
        // as two days.
        QTest::newRow("tomorrow late")
            << noon << QDateTime(day.addDays(1), QTime(23, 59)) << "Your trial ends tomorrow"
            << "Access until 02.06";
        QTest::newRow("day after tomorrow")
            << noon << QDateTime(day.addDays(2), QTime(0, 1)) << "Trial: 2 days left"
            << "Access until 03.06";
        // The end is on the same date as now, so a day count alone would say today; having passed
        // has to win.
        QTest::newRow("a minute ago") << noon << noon.addSecs(-60) << "Your trial has ended"
                                      << "Renew — the connection will work again";
        // The clocks read 45 hours apart but only 44 pass. Whole 24-hour spans would give 1 day,
        // the calendar gives 2.
        QTest::newRow("clocks go forward between")
            << QDateTime(QDate(2026, 3, 28), QTime(12, 0)) << QDateTime(QDate(2026, 3, 30), QTime(9, 0))
            << "Trial: 2 days left"
            << "Access until 30.03";
        // Here 46 hours pass, again less than two full days, and the answer is still 2.
        QTest::newRow("clocks go back between")
            << QDateTime(QDate(2026, 10, 24), QTime(12, 0)) << QDateTime(QDate(2026, 10, 26), QTime(9, 0))
            << "Trial: 2 days left"
            << "Access until 26.10";
    }
    void trialTitle() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, end);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(TrialBanner::titleFor(end, now), title);
        QCOMPARE(TrialBanner::subtitleFor(end, now), subtitle);
    }

    // The banner follows the shell: the cross hides it for the shell's life, "Renew" renews.
    void trialBannerOverTheShell() {
        ShellWorld w;
        // The end is counted from the test platform's clock, so the two days hold whatever the
        // real date is.
        w.account(
            {{"is_trial", true}, {"expires_at", w.tp.clock.now().addDays(2).toUTC().toString(Qt::ISODate)}});
        MainShell& shell = w.started();
        TrialBannerModel banner;
        banner.setShell(&shell);
        QVERIFY(banner.shown());
        QCOMPARE(banner.title(), "Trial: 2 days left");
        banner.onClose();
        QVERIFY(!banner.shown());
        // The closing is remembered by the shell, not only by this banner model.
        QVERIFY(shell.trialBannerHidden());
        ShellWorld again; // the next sign-in builds a new shell: the banner is back
        again.account({{"is_trial", true},
                       {"expires_at", again.tp.clock.now().addDays(2).toUTC().toString(Qt::ISODate)}});
        TrialBannerModel next;
        next.setShell(&again.started());
        QVERIFY(next.shown());
    }

    void triggers_data() {
        QTest::addColumn<UpdateTrigger>("second");
        QTest::addColumn<bool>("checksAgain");
        QTest::newRow("start again: offered once") << UpdateTrigger::start << false;
        QTest::newRow("early timer while one is pending") << UpdateTrigger::earlyTimer << false;
        QTest::newRow("periodic forgets the offer") << UpdateTrigger::periodic << true;
        QTest::newRow("window shown forgets the offer") << UpdateTrigger::windowShown << true;
    }
    void triggers() {
        QFETCH(UpdateTrigger, second);
        QFETCH(bool, checksAgain);
        PromptWorld w;
        QSignalSpy pending(&w.prompt, &UpdatePrompt::pendingChanged);
        w.trigger(UpdateTrigger::start);
        QTRY_VERIFY(w.prompt.pendingUpdate().has_value());
        QCOMPARE(w.prompt.pendingUpdate()->version, "1.3.0");
        QCOMPARE(pending.size(), 1);
        // The feed moves on to 1.4.0, so the version still pending shows whether the second
        // trigger replaced the offer.
        w.offer(QStringLiteral("v1.4.0"));
        w.trigger(second, checksAgain);
        QCOMPARE(w.checks(), checksAgain ? 2 : 1);
        QTRY_COMPARE(w.prompt.pendingUpdate()->version, checksAgain ? "1.4.0" : "1.3.0");
    }

    void laterSnoozesThatVersionOnly() {
        PromptWorld w;
        w.trigger(UpdateTrigger::start);
        QTRY_VERIFY(w.prompt.pendingUpdate().has_value());
        w.prompt.dismissPending();
        QVERIFY(!w.prompt.pendingUpdate());
        QVERIFY(w.check.isSnoozed("1.3.0"));
        // The feed is asked and still answers 1.3.0; it is the snooze that keeps the offer away,
        // not a skipped check.
        w.trigger(UpdateTrigger::periodic);
        QVERIFY(!w.prompt.pendingUpdate()); // snoozed
        w.offer(QStringLiteral("v1.3.1"));
        w.trigger(UpdateTrigger::windowShown);
        QTRY_VERIFY(w.prompt.pendingUpdate().has_value()); // a newer one at once
        QCOMPARE(w.prompt.pendingUpdate()->version, "1.3.1");
    }

    void mandatoryDialog() {
        PromptWorld w;
        // The release is no newer than the running 1.2.0; the minimum of 1.3 alone opens the
        // dialog, and no optional offer appears beside it.
        w.offer(QStringLiteral("v1.2.0"), QStringLiteral("1.3"));
        w.trigger(UpdateTrigger::start);
        QTRY_VERIFY(w.prompt.mandatoryOpen());
        QVERIFY(!w.prompt.pendingUpdate());
        // The periodic check leaves a shown dialog alone.
        w.trigger(UpdateTrigger::periodic, false);
        QCOMPARE(w.checks(), 1);
        w.prompt.updateMandatory();
        QVERIFY(w.prompt.downloading());
        QCOMPARE(w.prompt.percent(), 42);
        w.prompt.updateMandatory(); // a second press while it runs
        QCOMPARE(w.runs.size(), 1);
        // The run ends as failed, which sends the user to the release page through the prompt's
        // own opener. As that opener succeeds, no link is left over to copy.
        Q_EMIT w.gate.opened();
        QTRY_VERIFY(!w.prompt.downloading());
        QVERIFY(w.prompt.mandatoryOpen()); // it stays
        QCOMPARE(w.opened, QStringList{"https://example.test/r/v1.2.0"});
        QCOMPARE(w.prompt.unopened()->link(), QString());
    }

    // A failed mandatory run whose release page the system could not open offers it to be copied.
    void anUnopenedReleasePageCanBeCopied() {
        PromptWorld w;
        // Set before the run ends, because the opener is asked only then.
        w.openerWorks = false;
        w.offer(QStringLiteral("v1.2.0"), QStringLiteral("1.3"));
        w.trigger(UpdateTrigger::start);
        QTRY_VERIFY(w.prompt.mandatoryOpen());
        w.prompt.updateMandatory();
        Q_EMIT w.gate.opened();
        QTRY_VERIFY(w.prompt.browserPath());
        QCOMPARE(w.prompt.unopened()->link(), QStringLiteral("https://example.test/r/v1.2.0"));
        w.prompt.unopened()->copy();
        QCOMPARE(w.clipboard.text(), QStringLiteral("https://example.test/r/v1.2.0"));
    }

    // The optional banner: a second press mid-download is ignored; a failure returns to idle with
    // the notice and the release page; a banner gone meanwhile sets nothing.
    void updateBanner() {
        // Declared before the shell's world, which keeps a pointer to this prompt, so the prompt
        // is destroyed after it.
        PromptWorld p;
        ShellWorld w;
        w.updates = &p.prompt;
        w.account();
        MainShell& shell = w.started();
        QSignalSpy messages(&shell, &MainShell::messageRequested);
        p.trigger(UpdateTrigger::start);
        UpdateBannerModel banner;
        banner.setShell(&shell);
        QTRY_VERIFY(banner.shown());
        QCOMPARE(banner.version(), "1.3.0");
        banner.update();
        QVERIFY(banner.downloading());
        QCOMPARE(banner.percent(), 42);
        banner.update();
        QCOMPARE(p.runs.size(), 1);
        Q_EMIT p.gate.opened();
        QTRY_VERIFY(!banner.downloading());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), mt("update.failed"));
        // The banner's page goes through the shell's opener, not through the prompt's callback as
        // in the mandatory dialog.
        QCOMPARE(w.opener.opened, QStringList{"https://example.test/r/v1.3.0"});

        // The offer survived the failure, so a second banner can start a run. It is destroyed
        // while that run waits at the gate, and the run then ends with nobody to report to.
        auto gone = std::make_unique<UpdateBannerModel>();
        gone->setShell(&shell);
        gone->update();
        gone.reset();
        Q_EMIT p.gate.opened();
        QTest::qWait(20);
        // Both counts are still those of the first failure: the abandoned run added neither a
        // notice nor a page.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(w.opener.opened.size(), 1);

        banner.onLater();
        QVERIFY(!banner.shown());
        QVERIFY(p.check.isSnoozed("1.3.0"));
    }

    // An installer that starts: the installing look stays until the exit, and neither a failure
    // notice nor the release page comes. A refused one: the notice names the signer, the page
    // opens, and that version is not offered again until a newer one is out.
    void updateBannerEnds_data() {
        QTest::addColumn<bool>("installs");
        QTest::newRow("installer starts") << true;
        QTest::newRow("signature refused") << false;
    }
    void updateBannerEnds() {
        QFETCH(bool, installs);
        PromptWorld p;
        // Chosen before the update starts, since the run takes its outcome at the call.
        p.outcome = installs ? UpdateOutcome::installing : UpdateOutcome::refused;
        ShellWorld w;
        w.updates = &p.prompt;
        w.account();
        MainShell& shell = w.started();
        QSignalSpy messages(&shell, &MainShell::messageRequested);
        p.trigger(UpdateTrigger::start);
        UpdateBannerModel banner;
        banner.setShell(&shell);
        QTRY_VERIFY(banner.shown());
        banner.update();
        // What the Updater's hooks report once the file is checked.
        if (installs)
            p.prompt.installerStarting(QStringLiteral("1.3.0"));
        else
            p.prompt.installerRefused(QStringLiteral("1.3.0"), QStringLiteral("Someone Else Ltd"));
        QCOMPARE(banner.installing(), installs);
        // A refusal alone does not end the download look; that lasts until the run itself returns.
        QCOMPARE(banner.downloading(), !installs);
        Q_EMIT p.gate.opened();
        // The installing case expects nothing to happen, so there is no condition to wait for,
        // only a short time in which a wrong notice or page could appear.
        QTest::qWait(30);
        if (installs) {
            QVERIFY(banner.installing());
            QVERIFY(messages.isEmpty());
            QVERIFY(w.opener.opened.isEmpty());
            return;
        }
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
                 mt("update.refusedSigner", {{"version", "1.3.0"}, {"signer", "Someone Else Ltd"}}));
        QCOMPARE(w.opener.opened, QStringList{"https://example.test/r/v1.3.0"});
        QVERIFY(!banner.shown());
        // The feed still offers 1.3.0. The window trigger forgets an earlier offer, as triggers()
        // shows, but not a refusal.
        p.trigger(UpdateTrigger::windowShown);
        QVERIFY(!p.prompt.pendingUpdate());
        p.offer(QStringLiteral("v1.3.1"));
        p.trigger(UpdateTrigger::windowShown);
        QCOMPARE(p.prompt.pendingUpdate()->version, QStringLiteral("1.3.1"));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestBanners)
#include "test_banners.moc"
