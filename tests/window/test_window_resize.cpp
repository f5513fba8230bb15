// The live window resized through the sizes users have, on every tab and pushed page, with every
// dialog and sheet of the screen open in turn, for each demo account in both languages: the client
// survives every step. Its size and position outlive a restart.
#include "i18n/mstrings.h"
#include "support/qml_warnings.h"
#include "support/test_main.h"
#include "support/test_share.h"
#include "theme/text_styles.h"
#include "ui/window_placement.h"
#include "window/demo_client.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kShell = QStringLiteral("mainShellPage");

// From the minimum up to a large desktop window and back.
const QList<QSize> kSizes{{360, 640},   {380, 660},  {420, 760}, {1100, 640},
                          {1600, 1000}, {1100, 640}, {420, 760}, {360, 640}};
// With a popup open: the extremes and a step between.
const QList<QSize> kPopupSizes{{1600, 1000}, {360, 640}, {420, 760}};

// The dialogs a view makes only when first wanted, made now so the walk opens them too.
void makeDialogs(QObject* view, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        QVariant made;
        QVERIFY2(QMetaObject::invokeMethod(view, "made", Q_RETURN_ARG(QVariant, made),
                                           Q_ARG(QVariant, QString::fromLatin1(name))),
                 name);
    }
}
// Held weakly: opening one popup may end another's screen.
QList<QPointer<QObject>> popupsOf(QQuickWindow* window) {
    QList<QPointer<QObject>> popups;
    // The window's own dialogs are children of the window, not of an item.
    for (QObject* o : window->children()) {
        if (o->inherits("QQuickPopup")) {
            popups << o;
        }
    }
    collectPopups(window->contentItem(), popups);
    return popups;
}

} // namespace

class TestWindowResize : public QObject {
    Q_OBJECT

    // Resizes the window step by step, each step drawn.
    static void sweep(DemoClient& c, const QList<QSize>& sizes) {
        if (sizes.isEmpty()) {
            // Drawn once as it is.
            QTest::qWait(5);
        }
        for (const QSize& size : sizes) {
            c.window()->resize(size);
            // A display server applies the size when it likes; the offscreen platform at once.
            QTRY_COMPARE_WITH_TIMEOUT(c.window()->size(), size, kWait);
            QVERIFY(QTest::qWaitForWindowExposed(c.window()));
            QTest::qWait(1);
        }
    }

    // The sweep with none, then with each popup of the screen not yet seen open in turn.
    static void sweepWithPopups(DemoClient& c, QList<QPointer<QObject>>& seen, const QList<QSize>& sizes) {
        sweep(c, sizes);
        for (const QPointer<QObject>& popup : popupsOf(c.window())) {
            if (popup.isNull() || seen.contains(popup)) {
                continue;
            }
            seen << popup;
            QMetaObject::invokeMethod(popup, "open");
            QCoreApplication::processEvents();
            sweep(c, sizes.isEmpty() ? sizes : kPopupSizes);
            if (!popup.isNull()) {
                QMetaObject::invokeMethod(popup, "close");
            }
            QCoreApplication::processEvents();
        }
    }

    // The start screen, every tab and pushed page, each popup opened in turn, at every size of
    // `sizes` (none: each is only shown).
    static void walkEveryScreen(DemoClient& c, const QList<QSize>& sizes) {
        QTRY_VERIFY_WITH_TIMEOUT(!c.page().isEmpty() && c.page() != QStringLiteral("spinnerPage"), kWait);
        QList<QPointer<QObject>> seen;
        makeDialogs(c.window(), {"closeAsk", "autostart", "mandatoryUpdate"});
        sweepWithPopups(c, seen, sizes);
        if (c.page() != kShell) {
            return;
        }
        QObject* shell = c.app->context().root().property("shell").value<QObject*>();
        QVERIFY(shell != nullptr);
        makeDialogs(c.shown(kShell), {"evict", "tgLink", "locked", "plan", "linkCopy"});
        for (int tab = 0; tab < 4; ++tab) {
            shell->setProperty("tab", tab);
            QTRY_COMPARE(shell->property("tab").toInt(), tab);
            sweepWithPopups(c, seen, sizes);
        }
        shell->setProperty("tab", 0);
        QQuickItem* view = c.shown(kShell);
        for (const char* request : {"routingRequested", "parentalRequested", "supportRequested"}) {
            QVERIFY(QMetaObject::invokeMethod(view, request));
            QTRY_VERIFY_WITH_TIMEOUT(c.page() != kShell && !c.page().isEmpty(), kWait);
            sweepWithPopups(c, seen, sizes);
            QVERIFY(QMetaObject::invokeMethod(c.window(), "back"));
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        installWarningCollector();
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
        QGuiApplication::setFont(mUiFont(14));
    }

    void everyScreenSurvivesResizing_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("lang");
        int row = 0;
        for (const char* account :
             {"demo", "expired", "trial", "member", "admin", "unlimited", "new", "child", "tg", "trial2"}) {
            for (const char* lang : {"ru", "en"}) {
                if (!inShare(row++)) {
                    continue;
                }
                QTest::addRow("%s-%s", account, lang)
                    << QStringLiteral("%1@mirvalo.test").arg(QLatin1String(account))
                    << QString::fromLatin1(lang);
            }
        }
    }
    void everyScreenSurvivesResizing() {
        QFETCH(QString, email);
        QFETCH(QString, lang);
        DemoClient c;
        c.lang = lang;
        gWarnings.clear();
        QVERIFY(c.startSignedIn(email));
        walkEveryScreen(c, kSizes);
        // A layout that feeds back into itself is a fault even when the window survives it.
        const QStringList loops = gWarnings.filter(QStringLiteral("Binding loop"));
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(QLatin1Char('\n'))));
    }

    // The place at start from what the store holds, on a machine of two screens side by side.
    void placeAtStart_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QRect>("expected");
        const QRect initial(0, 0, 420, 760);
        QTest::newRow("nothing stored") << QString() << initial;
        QTest::newRow("unreadable") << QStringLiteral("1,2,three,4") << initial;
        QTest::newRow("no size") << QStringLiteral("10,10,0,700") << initial;
        QTest::newRow("on the primary") << QStringLiteral("100,80,900,700") << QRect(100, 80, 900, 700);
        QTest::newRow("on the second screen")
            << QStringLiteral("2100,50,500,800") << QRect(2100, 50, 500, 800);
        QTest::newRow("smaller than the minimum")
            << QStringLiteral("100,80,200,300") << QRect(100, 80, 360, 640);
        QTest::newRow("title bar just on a screen")
            << QStringLiteral("-400,100,460,700") << QRect(-400, 100, 460, 700);
        QTest::newRow("off every screen") << QStringLiteral("5000,3000,500,700") << QRect(710, 170, 500, 700);
        QTest::newRow("above every screen")
            << QStringLiteral("300,-900,500,700") << QRect(710, 170, 500, 700);
        QTest::newRow("off and larger than the primary")
            << QStringLiteral("-3000,0,2500,1500") << QRect(0, 0, 1920, 1040);
    }
    void placeAtStart() {
        QFETCH(QString, stored);
        QFETCH(QRect, expected);
        const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
        QCOMPARE(WindowPlacement::placed(WindowPlacement::decode(stored), QRect(0, 0, 420, 760),
                                         QSize(360, 640), screens, screens[0]),
                 expected);
    }

    // The minimum holds; a size and place chosen by the user come back at the next start.
    void sizeAndPlaceOutliveARestart() {
        DemoClient c;
        QVERIFY(c.start());
        QCOMPARE(c.window()->minimumSize(), QSize(360, 640));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect chosen(screen.x() + 40, screen.y() + 30, 700, 680);
        QSignalSpy resized(c.window(), &QWindow::widthChanged);
        c.window()->setGeometry(chosen);
        // The display server's answer, not the request.
        QTRY_VERIFY(!resized.isEmpty());
        QTRY_COMPARE(c.window()->geometry(), chosen);
        c.app.reset();
        QVERIFY(c.open());
        QCOMPARE(c.window()->geometry(), chosen);
        // A place on a monitor that is gone comes back onto the primary screen.
        c.app.reset();
        QSettings(c.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
            .setValue(WindowPlacement::kKey, QStringLiteral("%1,40,700,680").arg(screen.right() + 4000));
        QVERIFY(c.open());
        QVERIFY(screen.contains(c.window()->geometry()));
        QCOMPARE(c.window()->size(), QSize(700, 680));
    }
};

MIRVALO_TEST_MAIN(TestWindowResize)
#include "test_window_resize.moc"
