// Nothing moves while nothing is seen: the ring's loop stops while its window is hidden or
// minimised and resumes when it is shown, a still ring draws no frames, and the signed-in main
// shell of the whole client runs no endless animation once it has settled.
#include "auth/session_store.h"
#include "demo/client/demo_options.h"
#include "demo/demo_world.h"
#include "i18n/lang_controller.h"
#include "i18n/mtexts.h"
#include "platform/memory_secret_store.h"
#include "qml_ui.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/text_styles.h"
#include "theme/theme_controller.h"
#include "ui/app_window.h"
#include "ui/qml_singletons.h"
#include "ui/screens/account_screen_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// A quiet period long enough for several frames of a running animation.
constexpr int kQuietMs = 150;

// Frames the window has put on screen.
class FrameCounter {
public:
    explicit FrameCounter(QQuickWindow& window) {
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++_frames; }, Qt::DirectConnection);
    }
    int frames() const { return _frames; }

private:
    std::atomic<int> _frames{0};
};

bool inherits(const QObject* object, const char* className) {
    for (const QMetaObject* meta = object->metaObject(); meta != nullptr; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

void collect(QObject* object, QSet<QObject*>& seen) {
    if (object == nullptr || seen.contains(object)) {
        return;
    }
    seen.insert(object);
    for (QObject* child : object->children()) {
        collect(child, seen);
    }
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            collect(child, seen);
        }
    }
}

QSet<QObject*> windowObjects(QQuickWindow& window) {
    QSet<QObject*> seen;
    collect(&window, seen);
    collect(window.contentItem(), seen);
    return seen;
}

QObject* objectNamed(QQuickWindow& window, const QString& name) {
    for (QObject* object : windowObjects(window)) {
        if (object->objectName() == name) {
            return object;
        }
    }
    return nullptr;
}

// What keeps moving in the window now, by class name: running animations, repeating timers and busy
// indicators (these animate inside the scene graph, outside any QML animation).
QStringList runningInWindow(QQuickWindow& window) {
    QStringList running;
    for (QObject* object : windowObjects(window)) {
        const bool moves = inherits(object, "QQuickAbstractAnimation") ||
                           inherits(object, "QQuickBusyIndicator") ||
                           (inherits(object, "QQmlTimer") && object->property("repeat").toBool());
        if (moves && object->property("running").toBool()) {
            running << QString::fromLatin1(object->metaObject()->className());
        }
    }
    return running;
}

} // namespace

class TestIdle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QCOMPARE(registerMirvaloFonts(), QStringList());
    }

    void ringStopsWhileAwayAndResumes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("health");
        QTest::addColumn<bool>("minimise");

        using S = VpnStatus;
        using H = TunnelHealth;
        const auto row = [](const char* name, S s, H h, bool minimise) {
            QTest::newRow(name) << int(s) << int(h) << minimise;
        };
        row("connecting, hidden", S::connecting, H::unknown, false);
        row("connecting, minimised", S::connecting, H::unknown, true);
        row("verifying, minimised", S::connected, H::verifying, true);
        row("connected pulse, hidden", S::connected, H::ok, false);
        row("connected pulse, minimised", S::connected, H::ok, true);
        row("no traffic dot, hidden", S::connected, H::noTraffic, false);
        row("disconnecting, minimised", S::disconnecting, H::ok, true);
    }
    void ringStopsWhileAwayAndResumes() {
        QFETCH(int, status);
        QFETCH(int, health);
        QFETCH(bool, minimise);
        RingWindow w(status, health);
        QTRY_VERIFY(w.phase() != w.phase0);

        if (minimise) {
            w.window.showMinimized();
        } else {
            w.window.hide();
        }
        QTRY_VERIFY(!w.ring->property("onScreen").toBool());
        // A frame already under way may still land.
        QTest::qWait(kQuietMs);
        const qreal phase = w.phase();
        const int frames = w.counter.frames();
        QTest::qWait(kQuietMs);
        QCOMPARE(w.phase(), phase);
        QCOMPARE(w.counter.frames(), frames);

        w.window.showNormal();
        QTRY_VERIFY(w.ring->property("onScreen").toBool());
        QTRY_VERIFY(w.phase() != phase);
        QTRY_VERIFY(w.counter.frames() > frames);
    }

    // The off and error looks stand still: once drawn, the window draws nothing more.
    void stillRingDrawsNoFrames_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("off") << int(VpnStatus::disconnected);
        QTest::newRow("error") << int(VpnStatus::error);
    }
    void stillRingDrawsNoFrames() {
        QFETCH(int, status);
        RingWindow w(status, int(TunnelHealth::unknown));
        QTRY_VERIFY(w.counter.frames() > 0);
        QTest::qWait(kQuietMs);
        const int frames = w.counter.frames();
        QTest::qWait(kQuietMs);
        QCOMPARE(w.counter.frames(), frames);
        QCOMPARE(w.phase(), w.phase0);
    }

    // A connect that lands while the window is hidden shows the whole green ring and the new word
    // at once, with nothing left running to catch up.
    void changesWhileHiddenEndAtOnce() {
        RingWindow w(int(VpnStatus::connecting), int(TunnelHealth::unknown));
        w.window.hide();
        QTRY_VERIFY(!w.ring->property("onScreen").toBool());

        w.ring->setProperty("status", int(VpnStatus::connected));
        w.ring->setProperty("health", int(TunnelHealth::ok));
        QCOMPARE(w.painter->property("grow").toReal(), 1.0);
        auto* word = w.ring->findChild<QQuickItem*>(QStringLiteral("ringWord"));
        QVERIFY(word);
        QCOMPARE(word->opacity(), 1.0);
        QVERIFY2(runningInWindow(w.window).isEmpty(), qPrintable(runningInWindow(w.window).join(", ")));
    }

    // A ring that was growing when the window went away ends its growth there and then.
    void growingRingEndsWhenHidden() {
        RingWindow w(int(VpnStatus::connecting), int(TunnelHealth::unknown));
        w.ring->setProperty("status", int(VpnStatus::connected));
        w.ring->setProperty("health", int(TunnelHealth::ok));
        w.window.hide();
        QTRY_VERIFY(!w.ring->property("onScreen").toBool());
        QCOMPARE(w.painter->property("grow").toReal(), 1.0);
    }

    // The whole client, signed in to the demo world: the main shell, shown and disconnected,
    // settles to no frames and nothing moving; with its ring turning, hiding the window stops
    // everything and showing it again starts the ring.
    void mainShellSettlesShownAndHidden() {
        DemoWorld world;
        QVERIFY(world.start());
        QTemporaryDir dir;
        MemorySecretStore secrets;
        const QString token = world.service.openSession();
        secrets.put(SessionStore::kTokenKey, token);
        const QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        // Autostart is already on: its first-start note would cover the shell.
        QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("m_win_autostart_init"), true);
        AppContext::Options options = demoOptions(world, settingsFile);
        options.secrets = &secrets;
        options.timing = TestPlatform::testTiming();

        AppWindow app(std::move(options));
        QVERIFY(app.load());
        QQuickWindow& window = *app.window();
        FrameCounter counter(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* stack = window.findChild<QQuickItem*>(QStringLiteral("rootStack"));
        QVERIFY(stack);
        QTRY_COMPARE_WITH_TIMEOUT(stack->property("currentItem").value<QQuickItem*>()->objectName(),
                                  QStringLiteral("mainShellPage"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.context().root().shell()->loading(), 15000);
        // The entrance transition ends, and with it the spinner page under it.
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 5000);

        QTRY_VERIFY2(runningInWindow(window).isEmpty(), qPrintable(runningInWindow(window).join(", ")));
        QTest::qWait(kQuietMs);
        int frames = counter.frames();
        QTest::qWait(kQuietMs);
        QCOMPARE(counter.frames(), frames);

        // The account tab, once its lists have come and its cards have risen, is as still.
        MainShell& shell = *app.context().root().shell();
        shell.setTab(3);
        QTRY_VERIFY_WITH_TIMEOUT(objectNamed(window, QStringLiteral("accountScreen")), 5000);
        auto* account =
            objectNamed(window, QStringLiteral("accountScreen"))->findChild<AccountScreenModel*>();
        QVERIFY(account);
        QTRY_VERIFY_WITH_TIMEOUT(account->devicesLoaded() && account->sessionsLoaded(), 15000);
        // Every card has risen (their delays run on one-shot timers, not counted as moving).
        const auto risen = [&window] {
            for (QObject* object : windowObjects(window)) {
                if (QByteArray(object->metaObject()->className()).startsWith("Appear") &&
                    object->property("progress").toReal() < 1) {
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(risen(), 5000);
        QTRY_VERIFY2(runningInWindow(window).isEmpty(), qPrintable(runningInWindow(window).join(", ")));
        QTest::qWait(kQuietMs);
        frames = counter.frames();
        QTest::qWait(kQuietMs);
        QCOMPARE(counter.frames(), frames);
        shell.setTab(0);

        // The home ring turning, as while connecting: hidden, it stops with everything else.
        QObject* ring = objectNamed(window, QStringLiteral("homeRing"));
        QVERIFY(ring);
        ring->setProperty("status", int(VpnStatus::connecting));
        QTRY_VERIFY(!runningInWindow(window).isEmpty());
        QTRY_VERIFY(counter.frames() > frames);

        window.hide();
        QTRY_VERIFY2(runningInWindow(window).isEmpty(), qPrintable(runningInWindow(window).join(", ")));
        frames = counter.frames();
        QTest::qWait(kQuietMs);
        QCOMPARE(counter.frames(), frames);

        window.showNormal();
        QTRY_VERIFY(!runningInWindow(window).isEmpty());
        QTRY_VERIFY(counter.frames() > frames);
    }

private:
    // A ring of one look in a window of its own, with motion on.
    struct RingWindow {
        QmlUi ui{true};
        QQmlEngine engine;
        std::unique_ptr<QObject> object;
        QQuickItem* ring = nullptr;
        QObject* painter = nullptr;
        QQuickWindow window;
        FrameCounter counter{window};
        qreal phase0 = 0;

        RingWindow(int status, int health) {
            object = createInlineQml(engine, "import QtQuick\nimport Mirvalo\nMRingControl { size: 100 }");
            if (!object) {
                qFatal("ring: the control could not be made");
            }
            ring = qobject_cast<QQuickItem*>(object.get());
            ring->setProperty("status", status);
            ring->setProperty("health", health);
            for (QQuickItem* child : ring->findChildren<QQuickItem*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (child->metaObject()->indexOfProperty("grow") >= 0) {
                    painter = child;
                }
            }
            phase0 = phase();
            window.resize(130, 130);
            ring->setParentItem(window.contentItem());
            window.show();
            if (!QTest::qWaitForWindowExposed(&window)) {
                qFatal("ring: the window was never exposed");
            }
        }
        qreal phase() const { return painter->property("phase").toReal(); }
    };
};

MIRVALO_TEST_MAIN(TestIdle)
#include "test_idle.moc"
