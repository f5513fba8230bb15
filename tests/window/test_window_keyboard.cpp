// The client in a keyboard user's hands: Tab walks the home screen with a visible ring and Enter
// presses what it reached; Escape closes only the topmost layer (the app picker over the routing
// page, the time picker over the parental editor); a parental time is set with the mouse wheel, the
// arrow keys and typed digits.
#include "theme/text_styles.h"
#include "window/demo_client.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kShell = QStringLiteral("mainShellPage");

// One notch of the mouse wheel over `item`; up is towards smaller values.
void wheel(QQuickWindow* window, QQuickItem* item, bool up) {
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, up ? 120 : -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}

// The focus ring drawn inside `item`, if one shows.
bool ringShown(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith("MFocusRing") && child->isVisible()) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestWindowKeyboard : public QObject {
    Q_OBJECT

    static void signedIn(DemoClient& c) {
        QVERIFY(c.startSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
    }

private Q_SLOTS:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
        QGuiApplication::setFont(mUiFont(14));
    }

    // Tab reaches the ring, the routing card and the bottom bar, each with its ring; a click leaves
    // none; Enter on a tab of the bottom bar opens it.
    void tabWalksTheHomeScreen() {
        DemoClient c;
        signedIn(c);
        QVERIFY(c.tabTo(QStringLiteral("homeRing")));
        QVERIFY(ringShown(c.window()->activeFocusItem()));
        QVERIFY(c.tabTo(QStringLiteral("homeRouting")));
        QVERIFY(ringShown(c.window()->activeFocusItem()));
        QVERIFY(c.tabTo(QStringLiteral("navCountries")));
        QQuickItem* nav = c.window()->activeFocusItem();
        QVERIFY(ringShown(nav));
        QVERIFY(c.tap(QStringLiteral("navHome")));
        nav->forceActiveFocus();
        QVERIFY(!ringShown(nav));
        QVERIFY(c.tabTo(QStringLiteral("navCountries"), 40, true));
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_COMPARE(c.app->context().root().property("shell").value<QObject*>()->property("tab").toInt(), 1);
    }

    // Escape on the app picker closes the picker, gives the focus back to its opener and leaves the
    // routing page and the tunnel alone; the next Escape leaves the page.
    void appPickerClosesOnEscape() {
        DemoClient c;
        signedIn(c);
        QVERIFY(c.tap(QStringLiteral("homeRouting")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("routingPage"), kWait);
        QVERIFY(c.tap(QStringLiteral("tabApps")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("pickApps")), kWait);
        QVERIFY(c.tabTo(QStringLiteral("pickApps")));
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("pickerRow")), kWait);
        const int commands = int(c.world.host.calls.size());

        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("pickerRow")), kWait);
        QCOMPARE(c.page(), QStringLiteral("routingPage"));
        QTRY_COMPARE(c.focused(), QStringLiteral("pickApps"));
        QCOMPARE(int(c.world.host.calls.size()), commands);

        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
    }

    // The parental editor's time picker: the wheel and the arrows step a value, digits type it,
    // Enter keeps it; Escape closes the picker and keeps the editor with its edits.
    void parentalTimeByWheelAndKeys() {
        DemoClient c;
        signedIn(c);
        QVERIFY(c.tap(QStringLiteral("navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("accountParental")), kWait);
        QVERIFY(c.press(QStringLiteral("accountParental")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("parentalDevice0")), kWait);
        QVERIFY(c.press(QStringLiteral("parentalDevice0")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalEditPage"), kWait);
        QVERIFY(c.tap(QStringLiteral("pcWeekdaysSwitch")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("pcWeekdaysFrom")), kWait);

        // Keys: open with Enter, Escape closes only the picker.
        QVERIFY(c.tabTo(QStringLiteral("pcWeekdaysFrom")));
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), QStringLiteral("timeHours"), kWait);
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("timeHours")), kWait);
        QCOMPARE(c.page(), QStringLiteral("parentalEditPage"));
        QCOMPARE(c.focused(), QStringLiteral("pcWeekdaysFrom"));

        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), QStringLiteral("timeHours"), kWait);
        c.keys(QStringLiteral("22"));
        QTest::keyClick(c.window(), Qt::Key_Tab);
        QCOMPARE(c.focused(), QStringLiteral("timeMinutes"));
        c.keys(QStringLiteral("30"));
        QTest::keyClick(c.window(), Qt::Key_Down);
        QTest::keyClick(c.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("timeHours")), kWait);
        QCOMPARE(c.shown(QStringLiteral("pcWeekdaysFrom"))->property("minutes").toInt(), 22 * 60 + 31);

        // The wheel: two notches down on the hours, one up on the minutes.
        QVERIFY(c.tap(QStringLiteral("pcWeekdaysTo")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("timeHours")), kWait);
        const int before = c.shown(QStringLiteral("pcWeekdaysTo"))->property("minutes").toInt();
        wheel(c.window(), c.shown(QStringLiteral("timeHours")), false);
        wheel(c.window(), c.shown(QStringLiteral("timeHours")), false);
        wheel(c.window(), c.shown(QStringLiteral("timeMinutes")), true);
        QVERIFY(c.press(QStringLiteral("timeOk")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("timeHours")), kWait);
        const int hours = (before / 60 + 2) % 24;
        const int minutes = (before % 60 + 59) % 60;
        QCOMPARE(c.shown(QStringLiteral("pcWeekdaysTo"))->property("minutes").toInt(), hours * 60 + minutes);
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "test_window_keyboard.moc"
