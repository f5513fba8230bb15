// The client in a keyboard user's hands: Tab walks the home screen with a visible ring and Enter
// presses what it reached; Escape closes only the topmost layer (the app picker over the routing
// page, the time picker over the parental editor); a parental time is set with the mouse wheel, the
// arrow keys and typed digits. A page with unsaved edits asks before it is left, by every route.
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "ui/screens/parental_edit_model.h"
#include "ui/screens/support_model.h"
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

// The ways a user leaves a pushed page.
enum class Route { Escape, BackArrow, AltLeft, MouseBack, CloseWindow };

void leaveBy(DemoClient& c, Route route) {
    switch (route) {
    case Route::Escape:
        QTest::keyClick(c.window(), Qt::Key_Escape);
        break;
    case Route::BackArrow:
        QVERIFY(c.tap(QStringLiteral("pageBack")));
        break;
    case Route::AltLeft:
        QTest::keyClick(c.window(), Qt::Key_Left, Qt::AltModifier);
        break;
    case Route::MouseBack:
        QTest::mouseClick(c.window(), Qt::BackButton, Qt::NoModifier, QPoint(200, 300));
        break;
    case Route::CloseWindow:
        c.window()->close();
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Route)

namespace {

const QMap<QString, Qt::Key>& keyNames() {
    static const QMap<QString, Qt::Key> names{
        {QStringLiteral("Up"), Qt::Key_Up},       {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},   {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Home"), Qt::Key_Home},   {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("PgUp"), Qt::Key_PageUp}, {QStringLiteral("PgDn"), Qt::Key_PageDown}};
    return names;
}

} // namespace

class TestWindowKeyboard : public QObject {
    Q_OBJECT

    static void signedIn(DemoClient& c) {
        QVERIFY(c.startSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
    }

    // The parental editor of the first device.
    static void openEditor(DemoClient& c) {
        QVERIFY(c.tap(QStringLiteral("navAccount")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("accountParental")), kWait);
        QVERIFY(c.press(QStringLiteral("accountParental")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("parentalDevice0")), kWait);
        QVERIFY(c.press(QStringLiteral("parentalDevice0")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalEditPage"), kWait);
    }

private Q_SLOTS:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
        QGuiApplication::setFont(mUiFont(14));
    }

    // Leaving the parental editor with an edit asks first, whatever the route: "stay" keeps the
    // page and the edit, "discard" leaves, "save" saves and leaves; with no edit nothing asks. A
    // closing window asks before its own question and goes on with it afterwards.
    void unsavedEditsAskBeforeLeaving_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("answer");
        QTest::newRow("no edit, Escape") << Route::Escape << false << QString();
        QTest::newRow("no edit, closing") << Route::CloseWindow << false << QString();
        QTest::newRow("Escape, stay") << Route::Escape << true << QStringLiteral("leaveStay");
        QTest::newRow("Escape, Escape") << Route::Escape << true << QStringLiteral("Escape");
        QTest::newRow("Escape, discard") << Route::Escape << true << QStringLiteral("leaveDiscard");
        QTest::newRow("back arrow, save") << Route::BackArrow << true << QStringLiteral("leaveSave");
        QTest::newRow("Alt+Left, stay") << Route::AltLeft << true << QStringLiteral("leaveStay");
        QTest::newRow("mouse back, discard") << Route::MouseBack << true << QStringLiteral("leaveDiscard");
        QTest::newRow("closing, stay") << Route::CloseWindow << true << QStringLiteral("leaveStay");
        QTest::newRow("closing, discard") << Route::CloseWindow << true << QStringLiteral("leaveDiscard");
    }
    void unsavedEditsAskBeforeLeaving() {
        QFETCH(Route, route);
        QFETCH(bool, edit);
        QFETCH(QString, answer);
        DemoClient c;
        signedIn(c);
        openEditor(c);
        auto* vm = c.shown(QStringLiteral("parentalEditPage"))->property("model").value<ParentalEditModel*>();
        QVERIFY(vm != nullptr);
        const bool weekdays = vm->property("wdOn").toBool();
        if (edit) {
            QVERIFY(c.tap(QStringLiteral("pcWeekdaysSwitch")));
            QTRY_VERIFY(vm->unsaved());
        }
        QVERIFY(!vm->unsaved() || edit);

        leaveBy(c, route);
        const QString closeAsk = QStringLiteral("closeAskTray");
        if (!edit) {
            QVERIFY(!c.shown(QStringLiteral("leaveSave")));
            if (route == Route::CloseWindow) {
                QTRY_VERIFY_WITH_TIMEOUT(c.shown(closeAsk), kWait);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalPage"), kWait);
            }
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("leaveSave")), kWait);
        QCOMPARE(c.page(), QStringLiteral("parentalEditPage"));
        QVERIFY(!c.shown(closeAsk));
        // The question holds the keys: Tab stays inside it.
        QTRY_COMPARE(c.focused(), QStringLiteral("leaveSave"));
        if (answer == QLatin1String("Escape")) {
            QTest::keyClick(c.window(), Qt::Key_Escape);
        } else {
            QVERIFY(c.tap(answer));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("leaveSave")), kWait);

        if (answer == QLatin1String("leaveStay") || answer == QLatin1String("Escape")) {
            QTest::qWait(50);
            QCOMPARE(c.page(), QStringLiteral("parentalEditPage"));
            QVERIFY(vm->unsaved());
            QCOMPARE(vm->property("wdOn").toBool(), !weekdays);
            QVERIFY(!c.shown(closeAsk));
            QVERIFY(c.window()->isVisible());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalPage"), kWait);
        if (route == Route::CloseWindow) {
            // The window's own close goes on.
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(closeAsk), kWait);
        }
        // What the service holds now: the editor opens again on it.
        QVERIFY(c.press(QStringLiteral("parentalDevice0")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalEditPage"), kWait);
        vm = c.shown(QStringLiteral("parentalEditPage"))->property("model").value<ParentalEditModel*>();
        QCOMPARE(vm->property("wdOn").toBool(), answer == QLatin1String("leaveSave") ? !weekdays : weekdays);
        QVERIFY(!vm->unsaved());
    }

    // Arrow keys inside a list, a grid of tiles and segmented controls: each step is "key name of
    // the control that has the focus after it". Tab enters the group at its current member and the
    // next Tab leaves it; Shift+Tab comes back to where it was; Space activates the focused one.
    void arrowsMoveInsideAGroup_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("enter");
        QTest::addColumn<QStringList>("steps");
        // The property that shows the focused member was activated.
        QTest::addColumn<QString>("activated");
        QTest::newRow("servers list")
            << "servers"
            << "serverTile_0" << QStringList{"Down serverTile_1",  "Down serverTile_2",
                                             "End serverTile_9",   "Down serverTile_9",
                                             "Up serverTile_8",    "Home serverTile_0",
                                             "Right serverTile_0", "PgDn",
                                             "PgUp serverTile_0",  "Down serverTile_1"}
            << "server";
        QTest::newRow("servers segments")
            << "servers"
            << "segInRussia"
            << QStringList{"Right segAbroad", "Right segAbroad", "Left segInRussia", "Down segInRussia",
                           "End segAbroad"}
            << "selected";
        QTest::newRow("routing mode tiles")
            << "routing"
            << "modeSmart" << QStringList{"Right modeAllVpn", "Left modeSmart", "End modeAllVpn"}
            << "selected";
        QTest::newRow("routing tabs")
            << "routing"
            << "tabApps" << QStringList{"Right tabServices", "Right tabSites", "Home tabApps", "End tabSites"}
            << "open";
        QTest::newRow("parental chips") << "parental"
                                        << "pcPreset_youtube"
                                        << QStringList{"Right pcPreset_tiktok", "Left pcPreset_youtube",
                                                       "Down", "Up pcPreset_youtube", "End pcPreset_twitch"}
                                        << "selected";
    }
    void arrowsMoveInsideAGroup() {
        QFETCH(QString, screen);
        QFETCH(QString, enter);
        QFETCH(QStringList, steps);
        QFETCH(QString, activated);
        DemoClient c;
        signedIn(c);
        if (screen == QLatin1String("servers")) {
            QVERIFY(c.tap(QStringLiteral("navCountries")));
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("serverTile_9")), kWait);
        } else if (screen == QLatin1String("routing")) {
            QVERIFY(c.tap(QStringLiteral("homeRouting")));
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("routingPage"), kWait);
        } else {
            openEditor(c);
        }
        QVERIFY(c.tabTo(enter));
        QString at = enter;
        for (const QString& step : steps) {
            const QString key = step.section(QLatin1Char(' '), 0, 0);
            const QString expected = step.section(QLatin1Char(' '), 1);
            QTest::keyClick(c.window(), keyNames().value(key));
            if (expected.isEmpty()) {
                // Somewhere else in the group.
                QVERIFY2(c.focused() != at && c.focused().section(QLatin1Char('_'), 0, 0) ==
                                                  at.section(QLatin1Char('_'), 0, 0),
                         qPrintable(step + QStringLiteral(": ") + c.focused()));
            } else {
                QVERIFY2(c.focused() == expected, qPrintable(step + QStringLiteral(": ") + c.focused()));
            }
            at = c.focused();
            // The focused member is in view.
            QQuickItem* item = c.window()->activeFocusItem();
            const QRectF shown = item->mapRectToScene(item->boundingRect());
            QVERIFY2(QRectF(QPointF(0, 0), QSizeF(c.window()->size())).contains(shown.center()),
                     qPrintable(step));
        }
        // Tab leaves the group, Shift+Tab comes back to where it was.
        QTest::keyClick(c.window(), Qt::Key_Tab);
        QVERIFY2(c.focused().section(QLatin1Char('_'), 0, 0) != at.section(QLatin1Char('_'), 0, 0) ||
                     !at.contains(QLatin1Char('_')),
                 qPrintable(c.focused()));
        QVERIFY(c.focused() != at);
        QTest::keyClick(c.window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(c.focused(), at);
        // Space activates it, and the keys stay on it.
        QTest::keyClick(c.window(), Qt::Key_Space);
        if (activated == QLatin1String("server")) {
            // The server is chosen and the home tab opens; the keys go to its tab on the bar.
            QObject* shell = c.app->context().root().property("shell").value<QObject*>();
            QTRY_COMPARE(shell->property("current").toMap().value(QStringLiteral("id")).toString(),
                         at.section(QLatin1Char('_'), 1));
            QTRY_COMPARE(c.focused(), QStringLiteral("navHome"));
            return;
        }
        QTRY_VERIFY(c.window()->activeFocusItem() && c.focused() == at);
        QTRY_VERIFY(c.shown(at)->property(qPrintable(activated)).toBool());
    }

    // A page, dialog or sheet opened from the keyboard puts the keys where the user types first, and
    // Escape gives them back to the control that opened it. Steps: "tap X" (the mouse), "open X"
    // (Tab to X, then Enter).
    void focusLandsOnTheFirstFieldAndGoesBack_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("first");
        // Empty: nothing to go back to.
        QTest::addColumn<QString>("opener");
        QTest::newRow("sign-in") << false << QStringList{"tap onboardingHaveAccount"} << "authEmail"
                                 << "";
        QTest::newRow("support page") << true << QStringList{"open homeSupport"} << "supportInput"
                                      << "homeSupport";
        QTest::newRow("routing page") << true << QStringList{"open homeRouting"} << "routingPage"
                                      << "homeRouting";
        QTest::newRow("app picker") << true << QStringList{"tap homeRouting", "tap tabApps", "open pickApps"}
                                    << "pickerSearch"
                                    << "pickApps";
        QTest::newRow("account edit dialog")
            << true << QStringList{"tap navAccount", "open acctProfile_name"} << "acctEditField"
            << "acctProfile_name";
    }
    void focusLandsOnTheFirstFieldAndGoesBack() {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, steps);
        QFETCH(QString, first);
        QFETCH(QString, opener);
        DemoClient c;
        if (signedIn) {
            TestWindowKeyboard::signedIn(c);
        } else {
            QVERIFY(c.start());
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
        }
        for (const QString& step : steps) {
            const QString name = step.section(QLatin1Char(' '), 1);
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(name), kWait);
            if (step.startsWith(QLatin1String("tap"))) {
                QVERIFY(c.tap(name));
            } else {
                QVERIFY(c.tabTo(name));
                QTest::keyClick(c.window(), Qt::Key_Return);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), first, kWait);
        if (opener.isEmpty()) {
            return;
        }
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(c.focused(), opener, kWait);
    }

    // The support page with a message typed and not sent asks the same: "send" sends it and leaves.
    void anUnsentMessageAsksBeforeLeaving_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("stay") << QStringLiteral("leaveStay");
        QTest::newRow("send") << QStringLiteral("leaveSave");
        QTest::newRow("discard") << QStringLiteral("leaveDiscard");
    }
    void anUnsentMessageAsksBeforeLeaving() {
        QFETCH(QString, answer);
        DemoClient c;
        signedIn(c);
        QVERIFY(c.tap(QStringLiteral("homeSupport")));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("supportPage"), kWait);
        const QString text = QStringLiteral("keys-left-behind");
        QVERIFY(c.type(QStringLiteral("supportInput"), text));
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("leaveSave")), kWait);
        QVERIFY(c.tap(answer));
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("leaveSave")), kWait);
        if (answer == QLatin1String("leaveStay")) {
            QTest::qWait(50);
            QCOMPARE(c.page(), QStringLiteral("supportPage"));
            QCOMPARE(c.text(QStringLiteral("supportInput")), text);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QCOMPARE(c.world.service.supportMessagesWith(text).size(),
                 answer == QLatin1String("leaveSave") ? 1 : 0);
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
        openEditor(c);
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

MIRVALO_TEST_MAIN(TestWindowKeyboard)
#include "test_window_keyboard.moc"
