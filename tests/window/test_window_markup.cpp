// Service texts carrying markup and an image on a local server: every screen shows them as they
// stand, and nothing asks that server for the image.
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "window/demo_client.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QTcpServer>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kShell = QStringLiteral("mainShellPage");

// Appends in tree order without clearing `found`, parent before children. Matching by class name
// also catches QML types derived from Text and TextEdit, whose C++ classes are private to Qt.
void collectTexts(QQuickItem* item, QList<QQuickItem*>& found) {
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
        found << item;
    }
    for (QQuickItem* child : item->childItems()) {
        collectTexts(child, found);
    }
}

} // namespace

// Each data row signs in with marked-up service texts, visits four tabs and three pushed pages,
// and gathers two kinds of evidence: text items whose format could interpret the markup, and
// connections made to a local server.
class TestWindowMarkup : public QObject {
    Q_OBJECT

    // The texts now in the window that carry the markup and would be read as such.
    static QStringList readAsMarkup(DemoClient& c, int& carrying) {
        QList<QQuickItem*> texts;
        collectTexts(c.window()->contentItem(), texts);
        QStringList wrong;
        for (QQuickItem* t : texts) {
            const QString text = t->property("text").toString();
            if (!text.contains(QLatin1String("<img"))) {
                continue;
            }
            // Never reset here, so the caller's total spans all screens; an item still present on
            // a later look is counted again.
            ++carrying;
            // 0: plain text, for Text and TextEdit alike.
            if (t->property("textFormat").toInt() != 0) {
                wrong << QStringLiteral("%1 (%2): %3")
                             .arg(t->objectName(), t->parentItem()->objectName(), text);
            }
        }
        return wrong;
    }

private Q_SLOTS:
    void initTestCase() {
        // The style has to be chosen before any QML importing Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
        QGuiApplication::setFont(mUiFont(14));
    }

    void serviceMarkupIsShownAsText_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("lang");
        QTest::newRow("demo-ru") << QStringLiteral("demo@mirvalo.test") << QStringLiteral("ru");
        QTest::newRow("admin-en") << QStringLiteral("admin@mirvalo.test") << QStringLiteral("en");
    }
    void serviceMarkupIsShownAsText() {
        QFETCH(QString, email);
        QFETCH(QString, lang);
        QTcpServer bait;
        // No port is given, so the system picks a free one; the markup below can only be built
        // once listening has succeeded.
        QVERIFY(bait.listen(QHostAddress::LocalHost));
        int asked = 0;
        connect(&bait, &QTcpServer::newConnection, &bait, [&] {
            // One signal may stand for several queued connections, so the queue is drained.
            // Counting at connection level catches an image fetch even though no reply is sent.
            while (QTcpSocket* s = bait.nextPendingConnection()) {
                ++asked;
                s->close();
            }
        });
        const QString markup =
            QStringLiteral("<b>B</b><img src=\"http://127.0.0.1:%1/i.png\">").arg(bait.serverPort());

        DemoClient c;
        c.world.dressTexts(markup);
        c.lang = lang;
        QVERIFY(c.startSignedIn(email));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);

        int carrying = 0;
        QStringList wrong;
        const auto look = [&] {
            // Time for the lists to arrive and for an image to be asked for.
            QTest::qWait(400);
            wrong += readAsMarkup(c, carrying);
        };
        QObject* shell = c.app->context().root().property("shell").value<QObject*>();
        QVERIFY(shell != nullptr);
        for (int tab = 0; tab < 4; ++tab) {
            shell->setProperty("tab", tab);
            QTRY_COMPARE(shell->property("tab").toInt(), tab);
            look();
        }
        shell->setProperty("tab", 0);
        QQuickItem* view = c.shown(kShell);
        for (const char* request : {"routingRequested", "parentalRequested", "supportRequested"}) {
            // Emits the page's signal by name; an unknown name returns false and fails the test.
            // Going back to the shell each time lets the next request start from it.
            QVERIFY(QMetaObject::invokeMethod(view, request));
            QTRY_VERIFY_WITH_TIMEOUT(c.page() != kShell && !c.page().isEmpty(), kWait);
            look();
            QVERIFY(QMetaObject::invokeMethod(c.window(), "back"));
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        }
        // The service's texts did reach the screens.
        QVERIFY2(carrying > 0, "no service text was shown");
        QCOMPARE(asked, 0);
        QCOMPARE(wrong, QStringList());
    }
};

MIRVALO_TEST_MAIN(TestWindowMarkup)
#include "test_window_markup.moc"
