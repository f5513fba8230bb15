// The support page, the about card and the legal pages in the client's window in the demo world,
// driven the way a user does it: a message sent once, a message queued while support fails and sent
// once after a restart, the hidden diagnostic switch, and the legal pages. The support page has no
// control of its own to leave it: Escape, Alt+Left and the mouse's back button close it.
#include "content/support_queue.h"
#include "diag/diag_log.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "ui/screens/support_model.h"
#include "window/demo_client.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kShell = QStringLiteral("mainShellPage");
const QString kSupport = QStringLiteral("supportPage");

SupportModel* supportModel(DemoClient& c) {
    QQuickItem* page = c.shown(kSupport);
    return page ? page->property("model").value<SupportModel*>() : nullptr;
}

int receivedTimes(DemoClient& c, const QString& text) {
    const QList<DemoService::SupportMessage> found = c.world.service.supportMessagesWith(text);
    return found.size() == 1 ? found.first().received : -int(found.size());
}

} // namespace

class TestWindowSupport : public QObject {
    Q_OBJECT

    static void openSupport(DemoClient& c) {
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeSupport")), kWait);
        QVERIFY(c.tap(QStringLiteral("homeSupport")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kSupport, kWait);
    }

    static void openAccount(DemoClient& c) {
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QVERIFY(c.tap(QStringLiteral("navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("aboutVersion")), kWait);
    }

    static void tapVersionSevenTimes(DemoClient& c) {
        for (int i = 0; i < 7; ++i) {
            QVERIFY(c.tap(QStringLiteral("aboutVersion")));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        for (const QString& family : registerMirvaloFonts()) {
            qWarning("font family %s is missing from the build", qPrintable(family));
        }
        QGuiApplication::setFont(mUiFont(14));
    }

    // Home → support → the demo's FAQ → a message, received once; Escape leads back.
    void aMessageGoesOnce() {
        DemoClient c;
        QVERIFY(c.startSignedIn());
        openSupport(c);
        SupportModel* model = supportModel(c);
        QVERIFY(model);
        // The demo's FAQ replaces the built-in one; a tap opens an answer.
        QTRY_COMPARE_WITH_TIMEOUT(model->faq().size(), qsizetype(8), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("faqTile0")), kWait);
        QQuickItem* answer =
            c.shown(QStringLiteral("faqTile0"))->findChild<QQuickItem*>(QStringLiteral("faqAnswer"));
        QVERIFY(answer && answer->height() == 0);
        QVERIFY(c.tap(c.shown(QStringLiteral("faqTile0"))->findChild<QQuickItem*>(QStringLiteral("faqRow"))));
        QTRY_VERIFY_WITH_TIMEOUT(answer->height() > 0, kWait);

        // A megabyte pasted into the input: it takes what fits and says so.
        QGuiApplication::clipboard()->setText(QString(1024 * 1024, QLatin1Char('m')));
        c.shown(QStringLiteral("supportInput"))->forceActiveFocus(Qt::MouseFocusReason);
        QTest::keyClick(c.window(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("supportInput")).size(),
                                  qsizetype(SupportQueue::kMaxTextLength), kWait);
        QCOMPARE(model->message().size(), qsizetype(SupportQueue::kMaxTextLength));
        QVERIFY(c.shown(QStringLiteral("supportCounter")));
        // More typing goes nowhere.
        QTest::keyClick(c.window(), Qt::Key_X);
        QCOMPARE(c.text(QStringLiteral("supportInput")).size(), qsizetype(SupportQueue::kMaxTextLength));
        QVERIFY(c.shown(QStringLiteral("supportSend")));

        const QString text = QStringLiteral("The ring turns and turns");
        QVERIFY(c.type(QStringLiteral("supportInput"), text));
        QVERIFY(c.tap(QStringLiteral("supportSend")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("supportNotice")), mt(QStringLiteral("support.sent")),
                                  kWait);
        QCOMPARE(c.text(QStringLiteral("supportInput")), QString());
        QCOMPARE(receivedTimes(c, text), 1);
        QVERIFY(!c.shown(QStringLiteral("supportQueued")));

        // The input still has the keyboard: Escape closes the page.
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
    }

    // Support fails: the message is queued; the client quits; support is back at the next start
    // on the same profile, and the message arrives once, before the page is even opened.
    void aQueuedMessageGoesOnceAfterARestart() {
        DemoClient c;
        c.world.service.supportFailing = true;
        QVERIFY(c.startSignedIn());
        openSupport(c);
        const QString text = QStringLiteral("Nothing works on the train");
        QVERIFY(c.type(QStringLiteral("supportInput"), text));
        QVERIFY(c.tap(QStringLiteral("supportSend")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("supportNotice")),
                                  mt(QStringLiteral("support.offline")), kWait);
        QCOMPARE(c.text(QStringLiteral("supportQueued")),
                 mt(QStringLiteral("support.queued"), {{QStringLiteral("n"), QStringLiteral("1")}}));
        QCOMPARE(c.world.service.supportMessagesWith(text).size(), qsizetype(0));
        // Alt+Left closes the page.
        QTest::keyClick(c.window(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);

        c.app.reset();
        c.world.service.supportFailing = false;
        QVERIFY(c.open());
        QTRY_COMPARE_WITH_TIMEOUT(receivedTimes(c, text), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.app->context().supportQueue().pendingCount(), 0, kWait);
        openSupport(c);
        SupportModel* model = supportModel(c);
        QVERIFY(model);
        QTRY_COMPARE_WITH_TIMEOUT(model->faq().size(), qsizetype(8), kWait);
        QCOMPARE(model->queued(), 0);
        QVERIFY(!c.shown(QStringLiteral("supportQueued")));
        QCOMPARE(receivedTimes(c, text), 1);
        // The mouse's back button closes the page.
        QTest::mouseClick(c.window(), Qt::BackButton, Qt::NoModifier, QPoint(200, 300));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
    }

    // Account → seven taps on the version → Escape is no; again → "Turn on" → the diagnostic row
    // and the home screen's send card → "Turn off".
    void sevenTapsTurnOnDiagnostics() {
        DemoClient c;
        QVERIFY(c.startSignedIn());
        openAccount(c);
        QCOMPARE(c.text(QStringLiteral("aboutVersionText")),
                 QStringLiteral(MIRVALO_VERSION " · ") + mt(QStringLiteral("legal.build"), {{"n", "119"}}));
        DiagLog& diag = c.app->context().diag();

        tapVersionSevenTimes(c);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("diagConsentCancel")), kWait);
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("diagConsentCancel")), kWait);
        QVERIFY(!diag.active());
        QVERIFY(!c.shown(QStringLiteral("aboutDiag")));
        QCOMPARE(c.page(), kShell);

        tapVersionSevenTimes(c);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("diagConsentEnable")), kWait);
        QVERIFY(c.tap(QStringLiteral("diagConsentEnable")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("aboutDiag")), kWait);
        QVERIFY(diag.active());

        QVERIFY(c.tap(QStringLiteral("navHome")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeDiagSend")), kWait);
        openAccount(c);
        QVERIFY(c.tap(QStringLiteral("aboutDiagOff")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("aboutDiag")), kWait);
        QVERIFY(!diag.active());
        QVERIFY(c.tap(QStringLiteral("navHome")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        QVERIFY(!c.shown(QStringLiteral("homeDiagSend")));
    }

    void eachLegalRowOpensItsPage_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("draft");
        QTest::newRow("privacy") << "aboutPrivacy"
                                 << "legal.privacyTitle" << false;
        QTest::newRow("terms") << "aboutTerms"
                               << "legal.termsTitle" << true;
        QTest::newRow("eula") << "aboutEula"
                              << "legal.eulaTitle" << true;
    }
    void eachLegalRowOpensItsPage() {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(bool, draft);
        DemoClient c;
        QVERIFY(c.startSignedIn());
        openAccount(c);
        QVERIFY(c.tap(row));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("legalPage"), kWait);
        QCOMPARE(c.text(QStringLiteral("legalTitle")), mt(title));
        QCOMPARE(c.shown(QStringLiteral("legalDraft")) != nullptr, draft);
        QVERIFY(!c.text(QStringLiteral("legalBody")).isEmpty());
        QVERIFY(c.tap(QStringLiteral("legalBack")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QVERIFY(c.shown(QStringLiteral("aboutVersion")));
    }
};

MIRVALO_TEST_MAIN(TestWindowSupport)
#include "test_window_support.moc"
