// The connection details in the demo world, driven as a user does: the status opens the sheet, the
// values come from the demo's tunnel and exit probes, a row copies, the timeline shows the
// session's steps, the self-test runs; Escape closes one layer and the keys go back to the status.
#include "app/main_shell.h"
#include "demo/demo_world.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "ui/app_window.h"
#include "window/demo_client.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

QString rowValue(DemoClient& c, const QString& name) {
    QQuickItem* row = c.shown(QStringLiteral("detailsRow_") + name);
    return row != nullptr ? row->property("valueText").toString() : QString();
}

} // namespace

class TestWindowDetails : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
        QGuiApplication::setFont(mUiFont(14));
    }

    void detailsTimelineAndSelfTest() {
        DemoClient c;
        c.lang = QStringLiteral("en");
        QVERIFY(c.startSignedIn());
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        // The account is loaded: a connect needs its key.
        QTRY_VERIFY_WITH_TIMEOUT(
            c.app->context().root().shell() && c.app->context().root().shell()->hasAccount(), kWait);
        QVERIFY(c.tap(QStringLiteral("homeRing")));
        // Connected, and the exit verified (the chip shows once the tunnel carries traffic).
        const QString connected = mt(QStringLiteral("home.statusConnected")).section('{', 0, 0);
        QTRY_VERIFY2_WITH_TIMEOUT(c.text(QStringLiteral("homeStatus")).startsWith(connected),
                                  qPrintable(c.text(QStringLiteral("homeStatus"))), kWait);

        // The status opens the sheet by the keyboard; the exit is the demo's tunnel exit.
        c.window()->resize(360, 640);
        QVERIFY(c.tabTo(QStringLiteral("homeStatusTap")));
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("detailsRow_exitV4")), kWait);
        QQuickItem* sheet = c.item(QStringLiteral("detailsRow_exitV4"));
        QVERIFY(sheet->window()->width() <= 360);
        // "not verified yet" until the exit probes have answered through the tunnel.
        QTRY_VERIFY2_WITH_TIMEOUT(QHostAddress(rowValue(c, QStringLiteral("exitV4"))).protocol() ==
                                      QAbstractSocket::IPv4Protocol,
                                  qPrintable(rowValue(c, QStringLiteral("exitV4"))), kWait);
        const QString exit = rowValue(c, QStringLiteral("exitV4"));
        QVERIFY(rowValue(c, QStringLiteral("connectedFor")).contains(':'));
        QCOMPARE(rowValue(c, QStringLiteral("transport")), mt(QStringLiteral("details.transportDefault")));
        // A tap on a row copies its value.
        QVERIFY(c.tap(QStringLiteral("detailsRow_exitV4")));
        QCOMPARE(c.clipboard.text(), exit);

        // The timeline: the session's steps, newest session first; Escape goes back to the details.
        QVERIFY(c.press(QStringLiteral("detailsTimeline")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("timelineList")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("timelineList"))->property("count").toInt() >= 5,
                                 kWait);
        QVERIFY(!c.shown(QStringLiteral("timelineEmpty")));
        QVERIFY(c.press(QStringLiteral("timelineCopy")));
        QVERIFY(c.clipboard.text().contains(mt(QStringLiteral("timeline.routesLaid"))));
        QVERIFY2(!c.clipboard.text().contains(exit) || exit.startsWith(QLatin1String("127.")),
                 qPrintable(c.clipboard.text()));
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), QStringLiteral("timelineBack"), kWait);
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("detailsCheck")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), QStringLiteral("detailsClose"), kWait);

        // The self-test in the demo world: everything through the tunnel.
        QVERIFY(c.press(QStringLiteral("detailsCheck")));
        QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("detailsCheckSummary")),
                                  mt(QStringLiteral("check.summaryOk")), kWait);
        QVERIFY(c.shown(QStringLiteral("detailsCheckLines")));

        // Escape closes the sheet; the keys are back on the status.
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("detailsCheck")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), QStringLiteral("homeStatusTap"), kWait);
    }
};

MIRVALO_TEST_MAIN(TestWindowDetails)
#include "test_window_details.moc"
