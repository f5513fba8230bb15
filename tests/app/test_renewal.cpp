// Renewal, the plan sheet, Telegram linking, locked servers and the link opener.
#include "i18n/mstrings.h"
#include "platform/clipboard.h"
#include "shell_world.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;
using namespace std::chrono_literals;

namespace {

// The start reply carries the deep link and the nonce, the poll reply a status word. The tests
// count requests to these two paths to see how far a linking got.
const QString kStart = QStringLiteral("/api/web/auth/attach-telegram/start");
const QString kPoll = QStringLiteral("/api/web/auth/attach-telegram/poll");

// Builds a poll reply around one status. The tests use "pending" to keep the wait going, and "ok",
// "conflict" or "expired" to end it.
LocalReply pollAnswer(const char* status) {
    return LocalReply::json(QJsonDocument(QJsonObject{{"status", status}}).toJson());
}

// Runs the Telegram linking as the dialog's "Link" does; true once it ended.
bool linkTelegram(MainShell& shell) {
    // linking() is already true when attachTelegram() returns, so the wait below cannot end before
    // the linking has begun.
    shell.attachTelegram();
    // Runs the event loop until linking() drops, for at most 20 seconds. A timeout comes back as
    // false, which is why callers wrap the helper in QVERIFY.
    return QTest::qWaitFor([&shell] { return !shell.linking(); }, 20000);
}

} // namespace

// The shell tests share one order: put the service's replies in place, call started(), attach the
// signal spies, then act. Results are read from the signals, from the links the recording opener
// took and from the request counts.
class TestRenewal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected texts below are written in English, so the language has to be set before the first
    // data table or test runs.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void renew_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("outcome");
        // This account has Telegram linked as well, so the row shows that the organisation is
        // looked at before the Telegram link: the result is the message and not the plan sheet.
        QTest::newRow("organisation")
            << QJsonObject{{"org", QJsonObject{{"name", "Acme"}}}, {"telegram_id", 5}}
            << QStringLiteral("message");
        QTest::newRow("no Telegram") << QJsonObject{} << QStringLiteral("link first");
        QTest::newRow("Telegram linked") << QJsonObject{{"telegram_id", 5}} << QStringLiteral("plans");
    }
    void renew() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, outcome);
        ShellWorld w;
        w.account(extra);
        MainShell& shell = w.started();
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        QSignalSpy linkFirst(&shell, &MainShell::linkTelegramFirstRequested);
        QSignalSpy plans(&shell, &MainShell::planSheetRequested);
        shell.onRenew();
        // All three signals are counted in each row, so a second reaction fails too: "plans"
        // demands 0, 0 and 1. The counts are read without waiting, so onRenew() must emit before
        // it returns.
        QCOMPARE(bar.size(), outcome == QStringLiteral("message") ? 1 : 0);
        QCOMPARE(linkFirst.size(), outcome == QStringLiteral("link first") ? 1 : 0);
        QCOMPARE(plans.size(), outcome == QStringLiteral("plans") ? 1 : 0);
        if (!bar.isEmpty()) {
            // The organisation's name in the text has to come from the account's "org" object.
            QCOMPARE(bar[0][0].toString(),
                     QStringLiteral("Access is renewed by Acme — you don't need to pay."));
        }
    }

    // With no account to look at, renewal takes the same way as for an account without Telegram:
    // it asks for linking first.
    void renewWithoutAccountAsksToLinkFirst() {
        ShellWorld w;
        w.meFails();
        MainShell& shell = w.started();
        QSignalSpy linkFirst(&shell, &MainShell::linkTelegramFirstRequested);
        shell.onRenew();
        QCOMPARE(linkFirst.size(), 1);
    }

    // Badges are listed in tile order, with an empty string for a tile that has none. A paid
    // plan's tile says "Your plan" in place of its usual badge. On trial the usual one stays:
    // "standard" shows "Популярный" again once is_trial is set.
    void planBadges_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QStringList>("badges");
        QTest::newRow("standard, paid")
            << QJsonObject{{"plan", "standard"}} << QStringList{"", "Your plan", "Максимум"};
        QTest::newRow("standard, trial") << QJsonObject{{"plan", "standard"}, {"is_trial", true}}
                                         << QStringList{"", "Популярный", "Максимум"};
        QTest::newRow("basic, paid") << QJsonObject{{"plan", "basic"}}
                                     << QStringList{"Your plan", "Популярный", "Максимум"};
    }
    void planBadges() {
        QFETCH(QJsonObject, extra);
        QFETCH(QStringList, badges);
        ShellWorld w;
        w.account(extra);
        MainShell& shell = w.started();
        QStringList got;
        QStringList names;
        for (const PlanTile& tile : shell.planTiles()) {
            got << tile.badge.value_or(QString());
            names << tile.row.name;
            // Compared with has_value() and not with the collected text, because value_or() makes
            // a missing badge and an empty one look the same there.
            QCOMPARE(tile.strong(), tile.badge.has_value());
        }
        QCOMPARE(got, badges);
        // The fixed order of names ties each position in the badge list to its plan.
        QCOMPARE(names, (QStringList{"Базовый", "Стандарт", "Семейный"}));
    }

    void choosingAPlanOpensItsLink() {
        ShellWorld w;
        w.account({{"telegram_id", 5}});
        MainShell& shell = w.started();
        // choosePlan() reports whether the link was opened. "family" reaches the opener with the
        // default payment link, while the unknown key "gold" gives false.
        QVERIFY(shell.choosePlan(QStringLiteral("family")));
        QCOMPARE(w.opener.opened, QStringList{PaymentLinks{}.family});
        QVERIFY(!shell.choosePlan(QStringLiteral("gold")));
    }

    // A value of 1 in "polls" stands for the answer that settles the linking; the test adds the
    // "pending" sent before it. An empty message means that the linking has to end without a word.
    void linkingEnds_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("polls");
        QTest::newRow("linked") << "ok" << mt(QStringLiteral("tg.linked")) << 1;
        QTest::newRow("conflict") << "conflict"
                                  << QStringLiteral("This Telegram is already linked to another account")
                                  << 1;
        QTest::newRow("expired") << "expired" << mt(QStringLiteral("tg.expired")) << 1;
        // Without a final answer the shell gives up after 30 polls, and says nothing.
        QTest::newRow("never answered") << "pending" << QString() << 30;
    }
    void linkingEnds() {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(int, polls);
        ShellWorld w;
        w.account();
        w.service.json("POST", kStart,
                       QJsonObject{{"deep_link", "https://t.me/mirvalo_bot?start=n1"}, {"nonce", "n1"}});
        // Starting with "pending" makes the shell poll again at least once before it meets the
        // row's answer.
        w.service.script("POST", kPoll, {pollAnswer("pending"), pollAnswer(answer.toUtf8().constData())});
        MainShell& shell = w.started();
        // Replaced after started(), so the shell still holds an account without Telegram. The id
        // 77 can reach it only through a reload, which "ok" must cause and the other answers must
        // not.
        w.account({{"telegram_id", 77}});
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        QVERIFY(linkTelegram(shell));
        QCOMPARE(w.opener.opened, QStringList{"https://t.me/mirvalo_bot?start=n1"});
        // With "ok" the requests are one "pending" and one "ok", so 2; with "pending" throughout
        // they are the full 30.
        QCOMPARE(w.service.count(kPoll), polls == 1 ? 2 : polls);
        QCOMPARE(bar.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(bar[0][0].toString(), message);
        }
        // Linked: the shell reloaded the account before saying so.
        QCOMPARE(shell.account()->telegramId.has_value(), answer == QStringLiteral("ok"));
        QVERIFY(!shell.linking());
    }

    void linkingThatCannotStart() {
        ShellWorld w;
        w.account();
        // A failed start yields no link and no nonce, so the linking must stop here: one message,
        // nothing opened, no poll sent.
        w.service.json("POST", kStart, QJsonObject{{"detail", "x"}}, 500);
        MainShell& shell = w.started();
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        QVERIFY(linkTelegram(shell));
        QCOMPARE(bar.size(), 1);
        QCOMPARE(bar[0][0].toString(), QStringLiteral("Could not start linking. Please try again later."));
        QVERIFY(w.opener.opened.isEmpty());
        QCOMPARE(w.service.count(kPoll), 0);
    }

    // A deep link the system refuses or fails to open ends the linking with a message, unpolled.
    void linkingWhoseLinkDoesNotOpen_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("refused") << false;
        QTest::newRow("failing") << true;
    }
    void linkingWhoseLinkDoesNotOpen() {
        QFETCH(bool, throws);
        ShellWorld w;
        w.account();
        w.service.json("POST", kStart,
                       QJsonObject{{"deep_link", "https://t.me/mirvalo_bot?start=n1"}, {"nonce", "n1"}});
        // The poll would confirm at once. If the shell polled despite the unopened link, the
        // request count and the message would both give it away.
        w.service.json("POST", kPoll, QJsonObject{{"status", "ok"}});
        // Both rows have the opener not accept the link; the second also makes it fail. Either way
        // the shell has to end in the same state.
        w.opener.accept = false;
        w.opener.fail = throws;
        MainShell& shell = w.started();
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        QVERIFY(linkTelegram(shell));
        QCOMPARE(bar.size(), 1);
        QCOMPARE(bar[0][0].toString(), mt(QStringLiteral("tg.startFailed")));
        QCOMPARE(w.service.count(kPoll), 0);
        QVERIFY(!shell.linking());
    }

    // With a clipboard, every shell link the system could not open is offered to be copied; the
    // Telegram linking then waits for the confirmation all the same (the link may be opened by hand,
    // on a phone too) and the offer ends with the wait.
    void aLinkThatCannotOpenCanBeCopied_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("link");
        QTest::newRow("Telegram linking") << "telegram"
                                          << "https://t.me/mirvalo_bot?start=n1";
        QTest::newRow("a plan") << "plan" << PaymentLinks{}.family;
        QTest::newRow("the release page") << "release"
                                          << "https://example.test/releases/v2";
    }
    void aLinkThatCannotOpenCanBeCopied() {
        QFETCH(QString, way);
        QFETCH(QString, link);
        ShellWorld w;
        MemoryClipboard clipboard;
        // Handed over before started(), so that the shell has a clipboard from the beginning. This
        // is what turns an unopened link into an offer instead of an error message.
        w.clipboard = &clipboard;
        w.account();
        w.service.json("POST", kStart, QJsonObject{{"deep_link", link}, {"nonce", "n1"}});
        // Two "pending" answers keep the linking alive while the offer is examined and copied; the
        // third poll ends it.
        w.service.script("POST", kPoll, {pollAnswer("pending"), pollAnswer("pending"), pollAnswer("ok")});
        w.opener.accept = false;
        MainShell& shell = w.started();
        QSignalSpy bar(&shell, &MainShell::messageRequested);
        if (way == QLatin1String("telegram")) {
            // Slow enough polls to see the offer while the wait runs.
            w.tp.timing.telegramLinkPollInterval = 250ms;
            shell.attachTelegram();
            // The link is known only after the start reply has arrived, so the offer has to be
            // waited for. A chosen plan or a plain link is offered by the time the call returns.
            QTRY_VERIFY(!shell.unopened()->link().isEmpty());
            QVERIFY(shell.linking());
        } else if (way == QLatin1String("plan")) {
            QVERIFY(!shell.choosePlan(QStringLiteral("family")));
        } else {
            shell.openLink(link);
        }
        QCOMPARE(shell.unopened()->link(), link);
        // The offer takes the place of the error message, so nothing may have been announced so
        // far.
        QVERIFY(bar.isEmpty());
        shell.unopened()->copy();
        QCOMPARE(clipboard.text(), link);
        if (way == QLatin1String("telegram")) {
            // Copying leaves the linking running. It ends with the third poll, and that also
            // withdraws the offer, which the last check of this test confirms.
            QTRY_VERIFY(!shell.linking());
            QCOMPARE(w.service.count(kPoll), 3);
            QCOMPARE(bar[0][0].toString(), mt(QStringLiteral("tg.linked")));
        } else {
            // Opened at last: nothing left to copy.
            w.opener.accept = true;
            shell.openLink(link);
        }
        QCOMPARE(shell.unopened()->link(), QString());
    }

    void linkingStopsSilentlyWhenTheShellGoes() {
        ShellWorld w;
        w.account();
        w.service.json("POST", kStart,
                       QJsonObject{{"deep_link", "tg://resolve?domain=mirvalo_bot"}, {"nonce", "n"}});
        w.service.json("POST", kPoll, QJsonObject{{"status", "pending"}});
        w.started();
        // Reached through w.shell because the test destroys the shell below; a reference kept from
        // started() would then dangle.
        w.shell->attachTelegram();
        // Two polls prove that the loop is repeating before the shell is taken away.
        QTRY_VERIFY(w.service.count(kPoll) >= 2);
        w.shell.reset();
        const int seen = w.service.count(kPoll);
        QTest::qWait(int(w.tp.timing.telegramLinkPollInterval.count()) * 20);
        // One more request is tolerated, since a poll may have been on its way when the count was
        // taken. Over twenty intervals a loop still running would go well past that.
        QVERIFY(w.service.count(kPoll) <= seen + 1);
    }

    void secondLinkingWhileOneRunsDoesNothing() {
        ShellWorld w;
        w.account();
        w.service.json("POST", kStart, QJsonObject{{"deep_link", "https://t.me/b?start=n"}, {"nonce", "n"}});
        // The first poll already ends the linking, so the test finishes soon and the start
        // requests can be counted.
        w.service.json("POST", kPoll, QJsonObject{{"status", "expired"}});
        MainShell& shell = w.started();
        shell.attachTelegram();
        QVERIFY(shell.linking());
        // Called while the first linking runs, this must return without a start request of its
        // own. Otherwise the count below would be 2.
        shell.attachTelegram();
        QTRY_VERIFY(!shell.linking());
        QCOMPARE(w.service.count(kStart), 1);
    }

    void lockedServer_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("personal") << QJsonObject{} << mt(QStringLiteral("servers.lockedBody")) << true;
        // A member of an organisation gets a different text and no upgrade offer.
        QTest::newRow("organisation") << QJsonObject{{"org", QJsonObject{{"name", "Acme"}}}}
                                      << mt(QStringLiteral("servers.lockedBodyOrg")) << false;
    }
    void lockedServer() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, body);
        QFETCH(bool, upgrade);
        // Added before account() so that the shell loads server 7 as locked; onLockedServer() is
        // then given the same id.
        extra["servers_locked"] = ShellWorld::serverList({7});
        ShellWorld w;
        w.account(extra);
        MainShell& shell = w.started();
        QCOMPARE(shell.locked().size(), 1);
        QSignalSpy dialog(&shell, &MainShell::lockedServerRequested);
        shell.onLockedServer(7);
        QCOMPARE(dialog.size(), 1);
        // The signal carries the title, the body and the upgrade flag in this order. The title is
        // the country's name in the active language.
        QCOMPARE(dialog[0][0].toString(), mCountry(QStringLiteral("fi"), QStringLiteral("Finland")));
        QCOMPARE(dialog[0][1].toString(), body);
        QCOMPARE(dialog[0][2].toBool(), upgrade);
    }

    void openExternal_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("launched");
        QTest::newRow("web") << "https://t.me/mirvalo_bot?start=x" << true;
        QTest::newRow("plain web on this machine") << "http://127.0.0.1:8080/pay" << true;
        QTest::newRow("plain web elsewhere") << "http://pay.example.org/plan" << false;
        QTest::newRow("Telegram") << "tg://resolve?domain=mirvalo_bot" << true;
        QTest::newRow("no URI") << "not a link at all" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("broken") << "https://exa mple.org/%zz" << false;
        QTest::newRow("local file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("program protocol") << "ms-settings:network" << false;
    }
    void openExternal() {
        QFETCH(QString, link);
        QFETCH(bool, launched);
        // The opener accepts what it is given, so a false result in these rows comes from
        // openExternal() itself. A rejected link must not reach the opener, hence the count of 0.
        RecordingOpener opener;
        QCOMPARE(mirvalo::openExternal(link, opener), launched);
        QCOMPARE(opener.opened.size(), launched ? 1 : 0);
    }

    // The link is one that openExternal() accepts, so the false results come from the opener. A
    // refusal and a failure look the same to the caller.
    void openExternalRefusedOrFailing() {
        RecordingOpener opener;
        opener.accept = false;
        QVERIFY(!mirvalo::openExternal(QStringLiteral("https://t.me/x"), opener));
        opener.fail = true;
        QVERIFY(!mirvalo::openExternal(QStringLiteral("https://t.me/x"), opener));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestRenewal)
#include "test_renewal.moc"
