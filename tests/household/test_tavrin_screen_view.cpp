// The household tab's view over the real model: each state shows its cards and nothing else, every
// text fits the narrowest window in Russian, the buttons run what they name and the model's requests
// open their dialogs. No QML warning in any of it.
#include "household/tavrin_screen_world.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "ui/qml_ui.h"

#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "support/qml_warnings.h"

// Nothing in the C++ code refers to the QML module's plugin class, so a static build needs this
// reference to keep the plugin in the executable. Without it the `import Mirvalo` in ScreenView
// could not be resolved.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Upper bound in milliseconds. The waits return as soon as their condition holds, so a generous
// value costs time only in a run that fails.
constexpr int kWait = 10000;

// Walks the visual tree depth first, each parent before its children, and leaves the root itself
// out. It follows childItems() rather than QObject children, because that is the tree that is
// drawn. A null root gives an empty list.
QList<QQuickItem*> drawnInside(QQuickItem* root) {
    QList<QQuickItem*> out;
    if (root) {
        for (QQuickItem* child : root->childItems()) {
            out << child << drawnInside(child);
        }
    }
    return out;
}

// isVisible() already accounts for hidden ancestors, but an item at opacity 0 still counts as
// visible to Qt, hence the second test. The opacity read here is the item's own, not that of its
// parents.
bool reallyVisible(QQuickItem* item) {
    return item->isVisible() && item->opacity() > 0;
}

// The screen over a world in a window of the given width.
struct ScreenView {
    // The world's services object goes to QML as an initial property, by pointer, so the world has
    // to outlive the view; the tests declare it first. If the QML cannot be created, `view` stays
    // null and the window is never shown.
    ScreenView(TavrinScreenWorld& world, int width, const QString& language)
        : ui(false, language) {
        view.reset(qobject_cast<QQuickItem*>(
            createInlineQml(engine, "import Mirvalo\nTavrinScreen {}",
                            {{QStringLiteral("services"), QVariant::fromValue<QObject*>(&world.services())}})
                .release()));
        if (!view) {
            return;
        }
        window.resize(width, 640);
        // Sets only the visual parent; `view` still owns the item. The size is given by hand
        // because nothing in the window would stretch the item to fit.
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(width, 640));
        window.show();
        // Only reported, since a constructor cannot fail the test by itself; the checks that
        // follow decide the result.
        if (!QTest::qWaitForWindowExposed(&window)) {
            qWarning("the window did not show");
        }
    }

    // Looked up as a QObject descendant of the screen at each call and dereferenced at once, so
    // `view` must have been created before this or settled() is used.
    TavrinScreenModel& model() const { return *view->findChild<TavrinScreenModel*>(); }
    // Runs the event loop until neither discovery nor the device list is in progress, and returns
    // false on a timeout. It does not wait for work to begin: with both flags already down it
    // returns at once.
    bool settled() const {
        return QTest::qWaitFor([this] { return !model().checking() && !model().loadingDevices(); }, kWait);
    }
    // Several items may share one object name, and hidden ones are returned too. The search starts
    // at the window's content item, not at `view`, so that it also reaches items drawn outside the
    // screen, as the contents of a Controls popup are.
    QList<QQuickItem*> items(const char* name) const {
        QList<QQuickItem*> out;
        for (QQuickItem* it : drawnInside(window.contentItem())) {
            if (it->objectName() == QLatin1String(name)) {
                out << it;
            }
        }
        return out;
    }
    // First match in tree order, visible or not; null when there is none, because value(0) on an
    // empty list gives a default value.
    QQuickItem* item(const char* name) const { return items(name).value(0); }
    bool shown(const char* name) const {
        for (QQuickItem* it : items(name)) {
            if (reallyVisible(it)) {
                return true;
            }
        }
        return false;
    }
    // A Controls popup is not an item itself, so it is searched among the QObject children instead
    // of the drawn items. Its `opened` becomes true only after the enter transition, which is why
    // callers poll for it.
    bool opened(const char* name) const {
        QObject* popup = view->findChild<QObject*>(QLatin1String(name));
        return popup && popup->property("opened").toBool();
    }
    // Emits the signal directly instead of sending a mouse event, so positions and overlapping
    // items play no part. Hidden and disabled items are skipped, which makes a press fail where a
    // user could not have made it.
    bool press(const char* name) const {
        for (QQuickItem* it : items(name)) {
            if (reallyVisible(it) && it->isEnabled()) {
                // The lookup needs the exact signature without arguments. An item that has no such
                // signal, including one whose clicked carries an argument, gets `tapped` instead.
                const bool clicks = it->metaObject()->indexOfSignal("clicked()") >= 0;
                return QMetaObject::invokeMethod(it, clicks ? "clicked" : "tapped");
            }
        }
        qWarning("no visible enabled %s", name);
        return false;
    }
    // Texts on one line that do not fit their width and are not cut with an ellipsis.
    QStringList overflowing() const {
        QStringList out;
        for (QQuickItem* it : drawnInside(window.contentItem())) {
            // QQuickText is a private Qt class, so it is recognised by name. Texts without a width
            // have not been laid out and cannot be judged.
            if (!it->inherits("QQuickText") || !it->isVisible() || it->width() <= 0) {
                continue;
            }
            bool visibleChain = true;
            for (QQuickItem* p = it; p; p = p->parentItem()) {
                visibleChain = visibleChain && p->isVisible();
            }
            const bool wraps = it->property("wrapMode").toInt() != 0;
            const bool elides = it->property("elide").toInt() != 0;
            if (visibleChain && !wraps && !elides && it->implicitWidth() > it->width() + 1) {
                out << it->property("text").toString();
            }
            // Mapping to the window adds up the offsets of all parents. This check covers wrapped
            // and elided texts too, and leaves one pixel for rounding: in a window of 360, a right
            // edge at 361 passes and one at 361.5 is reported.
            const qreal right = it->mapToItem(window.contentItem(), QPointF(it->width(), 0)).x();
            if (visibleChain && right > window.width() + 1) {
                out << QStringLiteral("past the edge: ") + it->property("text").toString();
            }
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse. `ui` receives the language before
    // any QML is loaded, and `view` goes first at the end, while its engine and window still
    // exist.
    QmlUi ui;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

} // namespace

// Each test builds its own world and then a ScreenView over it, so answers and recorded calls do
// not carry over. The warning list is the state they share.
class TestTavrinScreenView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The style has to be chosen before the first QML that imports Controls is loaded; later
        // calls have no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        installWarningCollector();
    }
    void cleanupTestCase() { removeWarningCollector(); }
    void init() { gWarnings.clear(); }
    // Runs after every data row, and init() empties the list before each one, so a warning fails
    // the row that caused it.
    void cleanup() { QCOMPARE(gWarnings, QStringList()); }

    // Which cards each state shows, in Russian at the narrowest width, every text fitting.
    void states_data() {
        // The two lists need not cover every card: one that is in neither is not checked for that
        // state.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("no Tavrin anywhere")
            << "none"
            << QStringList{"tavrinAddCard", "tavrinFindCard", "tavrinAbout", "tavrinFeatures", "tavrinOrder"}
            << QStringList{"tavrinStatus", "tavrinDevice", "tavrinListFailed", "tavrinStale"};
        QTest::newRow("devices and a found Tavrin")
            << "found"
            << QStringList{"tavrinDevice", "tavrinCount", "tavrinAddCard", "tavrinStatus", "tavrinLocalCard"}
            << QStringList{"tavrinFindCard", "tavrinAbout", "tavrinOrder", "tavrinLoading"};
        // A first load that fails has no earlier list to fall back on, so the failure card appears
        // and the stale notice does not. buttonsRunWhatTheyName() covers a failure after a
        // successful load.
        QTest::newRow("the list failed")
            << "failed" << QStringList{"tavrinListFailed", "tavrinFindCard", "tavrinAbout"}
            << QStringList{"tavrinAddCard", "tavrinDevice", "tavrinStale"};
    }
    void states() {
        QFETCH(QString, state);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        TavrinScreenWorld w;
        if (state == QLatin1String("none")) {
            w.devices({});
        } else if (state == QLatin1String("found")) {
            // The long name here and the long server and version texts below put the narrow layout
            // under strain for the overflow check.
            w.devices({TavrinScreenWorld::device("tv-1", "Загородный дом с очень длинным названием", false,
                                                 "2026-01-10T08:00:00Z"),
                       TavrinScreenWorld::device("tv-2", "Гостиная", true)});
            w.net.device(
                QStringLiteral("127.0.9.1"),
                R"({"vpn":true,"activated":false,"exit_ip":"203.0.113.7","server":"Нидерланды, Амстердам",)"
                R"("version":"2.4.1-beta.7+build.20260301","uptime":"3 д 4 ч","mem":"41 %"})");
        } else {
            w.service.json("GET", QStringLiteral("/tavrin/devices"), QJsonObject{{"detail", "x"}}, 500);
        }
        ScreenView v(w, 360, QStringLiteral("ru"));
        QVERIFY(v.view);
        QVERIFY(v.settled());
        // The model's flags can settle before the scene has been laid out again, so a few frames
        // are allowed to pass before visibility and widths are read.
        QTest::qWait(50);
        for (const QString& name : shown) {
            QVERIFY2(v.shown(name.toLatin1().constData()), qPrintable(name));
        }
        // Keep these names in step with the QML: a name that matches no item counts as hidden too.
        for (const QString& name : hidden) {
            QVERIFY2(!v.shown(name.toLatin1().constData()), qPrintable(name));
        }
        QCOMPARE(v.overflowing(), QStringList());
    }

    void buttonsRunWhatTheyName() {
        TavrinScreenWorld w;
        w.net.device(QStringLiteral("127.0.9.1"));
        ScreenView v(w, 420, QStringLiteral("en"));
        QVERIFY(v.settled());
        QVERIFY(v.press("tavrinLocalCabinet"));
        // `opened` collects the addresses in the order of the presses, so the index grows with
        // each button. value() gives an empty string if nothing was opened, which fails the
        // comparison instead of crashing.
        QCOMPARE(w.opened.value(0),
                 QStringLiteral("http://127.0.9.1:%1/").arg(w.net.endpoints.householdPort));
        QVERIFY(v.press("tavrinBuyMore"));
        QCOMPARE(w.opened.value(1), QStringLiteral("https://pay.example/tavrin"));
        // The header's check runs discovery again.
        const int asked = int(w.net.asked.size());
        QVERIFY(v.press("tavrinRefresh"));
        // The check must already be running when press() returns; otherwise the wait below could
        // pass before it had begun.
        QVERIFY(v.model().checking());
        QTRY_VERIFY_WITH_TIMEOUT(!v.model().checking(), kWait);
        QVERIFY(w.net.asked.size() > asked);
        // Retry of a stale list.
        w.service.json("GET", QStringLiteral("/tavrin/devices"), QJsonObject{{"detail", "x"}}, 500);
        v.model().reload();
        QTRY_VERIFY_WITH_TIMEOUT(v.shown("tavrinStale"), kWait);
        // The good answer is put back before the press, or the retry would meet the 500 again.
        w.devices({TavrinScreenWorld::device("tv-1", "Living room", true)});
        QVERIFY(v.press("tavrinStaleRetry"));
        QTRY_VERIFY_WITH_TIMEOUT(!v.shown("tavrinStale"), kWait);

        // Without a Tavrin: the order card's buttons.
        TavrinScreenWorld none;
        none.devices({});
        // With this account the buy button is not shown, and the write button is the one tested.
        none.account(0, QString());
        ScreenView n(none, 420, QStringLiteral("en"));
        QVERIFY(n.settled());
        QVERIFY(!n.shown("tavrinBuy"));
        QVERIFY(n.press("tavrinWrite"));
        QCOMPARE(none.opened.value(0),
                 QStringLiteral("https://t.me/Mirvalo_support?text=%D0%A2%D0%B0%D0%B2%D1%80%D0%B8%D0%BD"));
        // No device is set up at this loopback address in the second world, so the check has to
        // end in the error text, which arrives later and is polled for.
        n.item("tavrinAddr")->setProperty("text", QStringLiteral("127.0.9.44"));
        QVERIFY(n.press("tavrinCheckAddr"));
        QTRY_COMPARE_WITH_TIMEOUT(n.item("tavrinFindError")->property("text").toString(),
                                  QStringLiteral("Nothing answered at 127.0.9.44."), kWait);
    }

    // The presentation card's styled text shows its three texts as they are, whatever markup they
    // hold, with only the middle one bold in the accent colour (read back by Qt's own HTML reader).
    void aboutTextKeepsTextsAsText_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("after");
        QTest::newRow("plain") << QStringLiteral("Tavrin is ") << QStringLiteral("a router") << QStringLiteral(".");
        // Unescaped, the first text would read back as "1 < 2" without its tags and "&amp;" would
        // shrink to "&", so the plain text comparison would fail.
        QTest::newRow("markup") << QStringLiteral("<b>1 < 2</b> ") << QStringLiteral("<font color=\"red\">x</font>")
                                << QStringLiteral(" <br>&amp; &");
        QTest::newRow("quotes") << QStringLiteral("\"a\" ") << QStringLiteral("'b'") << QString();
    }
    void aboutTextKeepsTextsAsText() {
        QFETCH(QString, before);
        QFETCH(QString, accent);
        QFETCH(QString, after);
        const QColor gold(0xB6, 0x92, 0x3A);
        QTextDocument doc;
        doc.setHtml(TavrinScreenModel::aboutText(before, accent, after, gold));
        QCOMPARE(doc.toPlainText(), before + accent + after);
        // A fragment is a run of text in one format. It must be bold exactly when its text equals
        // `accent`, so the other two texts of a row must differ from it. An empty text yields no
        // fragment.
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment part = it.fragment();
                const bool accented = part.text() == accent;
                QCOMPARE(part.charFormat().fontWeight() == QFont::Bold, accented);
                if (accented) {
                    QCOMPARE(part.charFormat().foreground().color(), gold);
                }
            }
        }
    }

    // The model's requests open the dialogs; their buttons answer them.
    void dialogs() {
        // The answers are set before the view exists. The device list is the world's default one,
        // whose tv-1 is named "Living room", as the PATCH path and the rename field below rely on.
        TavrinScreenWorld w;
        w.service.json("POST", QStringLiteral("/device/generate-code"),
                       QJsonObject{{"code", "482913"}, {"ttl", 600}});
        w.service.json("POST", QStringLiteral("/web/devices/revoke"), QJsonObject{{"revoked", 1}});
        w.service.json("PATCH", QStringLiteral("/tavrin/devices/tv-1"), QJsonObject{{"detail", "x"}}, 404);
        ScreenView v(w, 360, QStringLiteral("ru"));
        QVERIFY(v.settled());

        QVERIFY(v.press("tavrinAdd"));
        QTRY_VERIFY_WITH_TIMEOUT(v.opened("pairingDialog"), kWait);
        // The six digits are shown in two groups of three: 482913 becomes "482 913".
        QCOMPARE(v.item("pairingCode")->property("text").toString(), QStringLiteral("482 913"));
        QCOMPARE(v.overflowing(), QStringList());
        QVERIFY(v.press("pairingClose"));
        QTRY_VERIFY_WITH_TIMEOUT(!v.opened("pairingDialog"), kWait);
        // Closing the dialog has to reach the model as well, or it would go on polling for a code
        // nobody sees.
        QVERIFY(!v.model().pairingOpen());
        QVERIFY(!v.model().polling());

        QVERIFY(v.press("tavrinRemove"));
        QTRY_VERIFY_WITH_TIMEOUT(v.opened("deleteDialog"), kWait);
        QVERIFY(v.press("deleteCancel"));
        QTRY_VERIFY_WITH_TIMEOUT(!v.opened("deleteDialog"), kWait);
        // Cancel must send nothing; the same count goes to 1 only after the confirm button.
        QCOMPARE(w.service.count(QStringLiteral("/web/devices/revoke")), 0);
        QVERIFY(v.press("tavrinRemove"));
        QTRY_VERIFY_WITH_TIMEOUT(v.opened("deleteDialog"), kWait);
        QVERIFY(v.press("deleteConfirm"));
        QTRY_COMPARE_WITH_TIMEOUT(w.service.count(QStringLiteral("/web/devices/revoke")), 1, kWait);

        // Removal and the reload after it must end first, so that the rename starts from an idle
        // model. The list answer is unchanged by the revoke, so the device is still there to
        // rename.
        QTRY_VERIFY_WITH_TIMEOUT(
            v.model().busy() == TavrinScreenModel::Busy::Idle && !v.model().loadingDevices(), kWait);
        QVERIFY(v.press("tavrinRename"));
        QTRY_VERIFY_WITH_TIMEOUT(v.opened("renameDialog"), kWait);
        QQuickItem* field = v.item("renameField");
        QCOMPARE(field->property("text").toString(), QStringLiteral("Living room"));
        QVERIFY(v.press("renameSave"));
        QTRY_COMPARE_WITH_TIMEOUT(v.item("renameError")->property("text").toString(),
                                  mt("tavrin.renameUnsupported"), kWait);
        // The 404 is shown as an error inside the dialog, which stays open so that the user can
        // read it; only Cancel closes it here.
        QVERIFY(v.opened("renameDialog"));
        QCOMPARE(v.overflowing(), QStringList());
        QVERIFY(v.press("renameCancel"));
        QTRY_VERIFY_WITH_TIMEOUT(!v.opened("renameDialog"), kWait);
        QVERIFY(!v.model().renameOpen());
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included at the end of that
// file, or the test does not link.
MIRVALO_TEST_MAIN(TestTavrinScreenView)
#include "test_tavrin_screen_view.moc"
