// The theme choice: stored keys, the older key, following the desktop while on `system`.
#include "support/test_main.h"
#include "support/test_platform.h"
#include "theme/m_colors.h"
#include "theme/palette.h"
#include "theme/text_styles.h"
#include "theme/theme_controller.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

// Runs `ThemeController` over the in-memory settings and the fake desktop of `TestPlatform`, and
// reads the outcome from the controller, from the `MColors` it drives and from its `changed`
// signal. The order is the same in most tests: fill the store and the desktop's darkness, build
// the controller, `load`, then change something. The cases cover which stored key wins, when the
// desktop is followed, what a save writes and removes, and a store that refuses writes. The last
// test checks the fonts and needs no controller.
class TestThemeController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No controller is involved: this is the state a view sees before a theme is loaded.
    void colorsStartDark() {
        MColors colors;
        QCOMPARE(colors.bg(), QColor::fromRgba(0xFF0E1A14));
        QVERIFY(!colors.isLight());
    }

    void loadReadsTheStoredChoice_data() {
        // The two stored values are `QVariant` columns so that an invalid one can mean that the
        // key is absent, which differs from a stored false or an empty text.
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<QVariant>("older");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<QString>("expectedMode");
        QTest::addColumn<bool>("expectedLight");

        QTest::newRow("nothing stored, light desktop")
            << QVariant() << QVariant() << false << "system" << true;
        QTest::newRow("nothing stored, dark desktop")
            << QVariant() << QVariant() << true << "system" << false;
        QTest::newRow("dark stored") << QVariant("dark") << QVariant() << false << "dark" << false;
        QTest::newRow("light stored") << QVariant("light") << QVariant() << true << "light" << true;
        // An unknown name counts as `system`, so the dark desktop of this row decides the palette.
        QTest::newRow("unknown name") << QVariant("sepia") << QVariant() << true << "system" << false;
        QTest::newRow("older key true") << QVariant() << QVariant(true) << true << "light" << true;
        QTest::newRow("older key false") << QVariant() << QVariant(false) << false << "dark" << false;
        // The older key is present but holds text: the expected result is dark although the
        // desktop is light, so the key still counts.
        QTest::newRow("older key not a bool") << QVariant() << QVariant("yes") << false << "dark" << false;
        QTest::newRow("mode key wins over older")
            << QVariant("dark") << QVariant(true) << false << "dark" << false;
    }
    void loadReadsTheStoredChoice() {
        QFETCH(QVariant, mode);
        QFETCH(QVariant, older);
        QFETCH(bool, desktopDark);
        QFETCH(QString, expectedMode);
        QFETCH(bool, expectedLight);

        TestPlatform tp;
        if (mode.isValid()) {
            tp.settings.setString(ThemeController::kModeKey, mode.toString());
        }
        // The type is tested before the value because `QVariant("yes").toBool()` is true:
        // converting first would store a real boolean and lose the case of a wrong type.
        if (older.typeId() == QMetaType::Bool) {
            tp.settings.setBoolean(ThemeController::kLightKey, older.toBool());
        } else if (older.isValid()) {
            tp.settings.setString(ThemeController::kLightKey, older.toString());
        }
        tp.system.dark = desktopDark;
        MColors colors;
        ThemeController theme(tp.settings, tp.system, colors);
        QSignalSpy notified(&theme, &ThemeController::changed);
        theme.load();

        QCOMPARE(theme.modeName(), expectedMode);
        QCOMPARE(theme.isLight(), expectedLight);
        QCOMPARE(colors.isLight(), expectedLight);
        QCOMPARE(colors.gold(), QColor::fromRgba(expectedLight ? 0xFFB6923A : 0xFFC8A84B));
        // One signal is due even in rows where the loaded palette equals the dark one that the
        // colours start with.
        QCOMPARE(notified.size(), 1);
    }

    void systemModeFollowsTheDesktopLive() {
        TestPlatform tp;
        tp.system.dark = true;
        MColors colors;
        ThemeController theme(tp.settings, tp.system, colors);
        theme.load();
        theme.load(); // a second load must not listen twice
        // Made after both loads, so that it counts just the desktop's changes; a double
        // subscription would show as two signals for one change.
        QSignalSpy notified(&theme, &ThemeController::changed);

        tp.system.setDark(false);
        QVERIFY(theme.isLight());
        QCOMPARE(colors.bg(), QColor::fromRgba(kLightPalette.bg));
        QCOMPARE(notified.size(), 1);
        tp.system.setDark(true);
        // The dark palette's gold, C8A84B, with an alpha of 0x24, which is 36 of 255.
        QCOMPARE(colors.hairline(), QColor::fromRgba(0x24C8A84B));
        QCOMPARE(notified.size(), 2);
    }

    void explicitChoiceIgnoresTheDesktop() {
        TestPlatform tp;
        tp.system.dark = true;
        MColors colors;
        ThemeController theme(tp.settings, tp.system, colors);
        theme.load();
        // From here the desktop must be ignored. It goes light and then dark, because the light
        // step alone would look the same whether or not it was followed.
        theme.setMode(MThemeMode::light);
        tp.system.setDark(false);
        tp.system.setDark(true);
        QVERIFY(colors.isLight());
    }

    void savingWritesTheModeAndDropsTheOlderKey() {
        TestPlatform tp;
        tp.settings.setBoolean(ThemeController::kLightKey, true);
        MColors colors;
        ThemeController theme(tp.settings, tp.system, colors);
        theme.load();
        QCOMPARE(theme.mode(), MThemeMode::light);

        QSignalSpy notified(&theme, &ThemeController::changed);
        theme.setMode(MThemeMode::light); // unchanged: nothing happens
        QCOMPARE(notified.size(), 0);
        // Loading took the choice from the older key without removing it, and setting the same
        // mode wrote nothing either.
        QVERIFY(tp.settings.boolean(ThemeController::kLightKey).has_value());

        theme.setModeName(QStringLiteral("dark"));
        QCOMPARE(notified.size(), 1);
        QVERIFY(!colors.isLight());
        QCOMPARE(tp.settings.string(ThemeController::kModeKey), QStringLiteral("dark"));
        QVERIFY(!tp.settings.boolean(ThemeController::kLightKey).has_value());
    }

    void failedWriteKeepsTheChoiceForThisRun() {
        TestPlatform tp;
        // Set before the controller exists, so that every write it tries fails; the choice then
        // lives in memory alone.
        tp.settings.failWrites = true;
        MColors colors;
        ThemeController theme(tp.settings, tp.system, colors);
        theme.load();
        theme.setMode(MThemeMode::dark);
        QCOMPARE(theme.mode(), MThemeMode::dark);
        QVERIFY(!colors.isLight());
    }

    void fontsAreCompiledIn() {
        QCOMPARE(registerMirvaloFonts(), QStringList());
        const QStringList families = QFontDatabase::families();
        for (const QString& family : {kDisplayFamily, kUiFamily, kMonoFamily}) {
            QVERIFY2(families.contains(family), qPrintable(family));
        }
    }
};

// Needs a GUI application, unlike a test of plain values, because the font database is part of Qt
// Gui.
MIRVALO_TEST_MAIN(TestThemeController)
#include "test_theme_controller.moc"
