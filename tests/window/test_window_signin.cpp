// Signing in by the ways that need no password, in the window against the demo world, as a person
// trying the demo does it: the bot's connection code, one-tap Telegram and a code from the mailbox.
#include "api/mirvalo_api.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "window/demo_client.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Opens a page the way the user's browser would: its status and body.
QPair<int, QString> browse(const QString& link) {
    QNetworkAccessManager http;
    QNetworkReply* reply = http.get(QNetworkRequest(QUrl(link)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(kWait)) {
        reply->abort();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString body = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return {status, body};
}

// The six digits a page shows; empty when it shows none.
QString sixDigitsIn(const QString& page) {
    static const QRegularExpression digits(QStringLiteral("(?<!\\d)(\\d{6})(?!\\d)"));
    return digits.match(page).captured(1);
}

// The account the client is signed in to, as the service sees it.
std::optional<Account> signedInAccount(DemoClient& c) {
    return QCoro::waitFor(c.app->context().api().me());
}

} // namespace

class TestWindowSignIn : public QObject {
    Q_OBJECT

    // From onboarding to the sign-in screen, on the tab of that index.
    static void openTab(DemoClient& c, int tab) {
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        QVERIFY(c.press(QStringLiteral("onboardingHaveAccount")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("authPage"), kWait);
        QVERIFY(c.press(QStringLiteral("authTab%1").arg(tab)));
    }

    static void reachesTheShell(DemoClient& c) {
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("mainShellPage"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
    }

    // Signed in as the bot's Telegram user, whose account has no e-mail yet: the client asks for one.
    static void signedInAsTheBotsUser(DemoClient& c) {
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("emailRequiredPage"), kWait);
        QVERIFY(c.shown(QStringLiteral("emailRequiredEmail")));
        const std::optional<Account> account = signedInAccount(c);
        QVERIFY(account.has_value());
        QCOMPARE(account->tgUsername, std::optional<QString>(QStringLiteral("timur_tg")));
    }

private Q_SLOTS:
    void initTestCase() {
        QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
    }

    // "Open the bot" shows the demo bot's page with a connection code; the code signs in once.
    void byTheBotsConnectionCode() {
        DemoClient c;
        QVERIFY(c.start());
        openTab(c, 2);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authBotCode")), kWait);
        QVERIFY(c.press(QStringLiteral("authOpenBotCode")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.links.opened.isEmpty(), kWait);
        QCOMPARE(c.links.opened.last(), c.world.service.botPage() + QStringLiteral("?start=code"));
        const auto [status, page] = browse(c.links.opened.last());
        QCOMPARE(status, 200);
        const QString code = sixDigitsIn(page);
        QVERIFY2(!code.isEmpty(), qPrintable(page));

        QVERIFY(c.type(QStringLiteral("authBotCode"), code));
        QVERIFY(c.press(QStringLiteral("authVerifyCode")));
        signedInAsTheBotsUser(c);
    }

    // "Continue with Telegram" waits, polling, until the bot's page is opened.
    void byTelegramOneTap() {
        DemoClient c;
        QVERIFY(c.start());
        openTab(c, 1);
        QVERIFY(c.press(QStringLiteral("authTelegramContinue")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authTelegramCancel")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!c.links.opened.isEmpty(), kWait);
        const QString link = c.links.opened.last();
        QVERIFY2(link.startsWith(c.world.service.botPage() + QStringLiteral("?start=")), qPrintable(link));
        // Nothing signs in by itself.
        const QString poll = QStringLiteral("/vpnapi/api/web/auth/telegram/poll");
        QTRY_VERIFY_WITH_TIMEOUT(c.world.service.server.requestsTo(poll).size() >= 3, kWait);
        QCOMPARE(c.page(), QStringLiteral("authPage"));
        QVERIFY(c.shown(QStringLiteral("authTelegramCancel")));

        QCOMPARE(browse(link).first, 200);
        signedInAsTheBotsUser(c);
    }

    // The e-mail tab's code form: the letter is read on the demo's mailbox page.
    void byAnEmailedCode() {
        DemoClient c;
        QVERIFY(c.start());
        openTab(c, 3);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authEmailCodeLink")), kWait);
        QVERIFY(c.press(QStringLiteral("authEmailCodeLink")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authCodeEmail")), kWait);
        QVERIFY(c.type(QStringLiteral("authCodeEmail"), DemoService::kEmail));
        QVERIFY(c.press(QStringLiteral("authEmailCodeSend")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authEmailCode")), kWait);
        const auto [status, page] =
            browse(c.world.service.origin() + QStringLiteral("/mailbox?to=") + DemoService::kEmail);
        QCOMPARE(status, 200);
        const QString code = sixDigitsIn(page);
        QVERIFY2(!code.isEmpty(), qPrintable(page));

        QVERIFY(c.type(QStringLiteral("authEmailCode"), code));
        QVERIFY(c.press(QStringLiteral("authEmailCodeVerify")));
        reachesTheShell(c);
        const std::optional<Account> account = signedInAccount(c);
        QVERIFY(account.has_value());
        QCOMPARE(account->uuid, std::optional<QString>(DemoService::kUuid));
    }

    // The same without the mouse: Tab to each control, Enter to press it, and the focus already in
    // the field the user types into next (the sent code's field, not the hidden address).
    void byAnEmailedCodeWithTheKeyboardOnly() {
        DemoClient c;
        QVERIFY(c.start());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        QVERIFY(c.tabTo(QStringLiteral("onboardingHaveAccount")));
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("authPage"), kWait);
        // The segmented tabs: Tab onto the first, the arrows to the e-mail tab.
        QVERIFY(c.tabTo(QStringLiteral("authTab0")));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(c.window(), Qt::Key_Right);
        }
        QCOMPARE(c.focused(), QStringLiteral("authTab3"));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authEmailCodeLink")), kWait);
        QVERIFY(c.tabTo(QStringLiteral("authEmailCodeLink")));
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), QStringLiteral("authCodeEmail"), kWait);
        c.keys(DemoService::kEmail);
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), QStringLiteral("authEmailCode"), kWait);
        const QString code = sixDigitsIn(
            browse(c.world.service.origin() + QStringLiteral("/mailbox?to=") + DemoService::kEmail).second);
        QVERIFY(!code.isEmpty());
        c.keys(code);
        QCOMPARE(c.text(QStringLiteral("authEmailCode")), code);
        QTest::keyClick(c.window(), Qt::Key_Return);
        reachesTheShell(c);
    }
};

MIRVALO_TEST_MAIN(TestWindowSignIn)
#include "test_window_signin.moc"
