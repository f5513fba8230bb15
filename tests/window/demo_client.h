#pragma once

// One client window in a demo world of its own, and the ways a test reaches into it as a user does:
// shared by the window tests.

#include "app/open_link.h"
#include "auth/session_store.h"
#include "demo/client/demo_options.h"
#include "demo/demo_world.h"
#include "platform/clipboard.h"
#include "platform/memory_secret_store.h"
#include "support/reveal.h"
#include "ui/app_window.h"
#include "winshell/win_autostart.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace mirvalo::test {

// The longest wait for one visible result; the machine is shared and loaded.
constexpr int kWait = 20000;

// Periods shrunk so that polls and pauses come quickly; waits on the network keep room enough.
inline Timing windowTiming() {
    Timing t = Timing().shrunk(20);
    for (Ms* wait :
         {&t.apiConnectTimeout, &t.traceTimeoutV4, &t.traceTimeoutV6, &t.tcpProbeTimeout, &t.pingTimeout,
          &t.plainProbeConnectTimeout, &t.traceProbeConnectTimeout, &t.probeReadTimeout, &t.verdictTimeout,
          &t.entryFetchTimeout, &t.dnsResolveTimeout, &t.systemCommandTimeout}) {
        *wait = 5s;
    }
    t.apiReceiveTimeout = 10s;
    t.engineWaitLimit = 60s;
    // The sweep waits its quick time-out on the demo's silent hosts; the Tavrin answers within it.
    t.householdQuickTimeout = 1s;
    t.householdTimeout = 3s;
    t.householdMdnsCutoff = 3s;
    return t;
}

inline void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item->objectName() == name) {
        found << item;
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, name, found);
    }
}

// Every popup (dialog, sheet) under `item`: pages made by a view have no object parent, so the
// walk goes through the visual children.
inline void collectPopups(QQuickItem* item, QList<QPointer<QObject>>& popups) {
    for (QObject* o : item->children()) {
        if (o->inherits("QQuickPopup") && !popups.contains(o)) {
            popups << o;
        }
    }
    for (QQuickItem* child : item->childItems()) {
        collectPopups(child, popups);
    }
}

// The client's links, recorded instead of reaching a browser.
class LinkRecorder final : public LinkOpener {
public:
    bool launch(const QUrl& url) override {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

// One client window in a demo world of its own, with a fresh settings profile and secret store.
class DemoClient {
public:
    explicit DemoClient(DemoHousehold::Mode household = DemoHousehold::Mode::Mdns)
        : world(QStringLiteral("mcore"), household) {}

    bool start() { return world.start() && open(); }
    // Already signed in to that demo account: the window opens on the main shell.
    bool startSignedIn(const QString& email = DemoService::kEmail) {
        if (!world.start()) {
            return false;
        }
        secrets.put(SessionStore::kTokenKey, world.service.openSession(email));
        return open();
    }

    // The window over a world that is already running.
    bool open() {
        if (!dir.isValid()) {
            return false;
        }
        const QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        if (!firstRun) {
            // Autostart was turned on by an earlier start: its note does not cover the flows.
            QSettings(settingsFile, QSettings::IniFormat).setValue(WinAutostart::kInitKey, true);
        }
        if (!lang.isEmpty()) {
            QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("mirvalo_lang"), lang);
        }
        AppContext::Options options = demoOptions(world, settingsFile);
        options.secrets = &secrets;
        options.timing = timing;
        options.links = &links;
        options.clipboard = &clipboard;
        options.exit = exit;
        app = std::make_unique<AppWindow>(std::move(options));
        // The views show their end states at once, so nothing moves under a tap.
        app->context().motion().setEnabled(false);
        if (!app->load()) {
            return false;
        }
        // Keys go to the active window.
        app->window()->requestActivate();
        return QTest::qWaitForWindowActive(app->window());
    }

    QQuickWindow* window() const { return app->window(); }

    // The item of that name, shown or not; null when there is none.
    QQuickItem* item(const QString& name) const {
        QList<QQuickItem*> found;
        collect(window()->contentItem(), name, found);
        return found.value(0);
    }

    // The text of the visible item `child` inside the visible item `parent`.
    QString textIn(const QString& parent, const QString& child) const {
        QQuickItem* outer = shown(parent);
        if (outer == nullptr) {
            return {};
        }
        QList<QQuickItem*> found;
        collect(outer, child, found);
        for (QQuickItem* item : found) {
            if (item->isVisible()) {
                return item->property("text").toString();
            }
        }
        return {};
    }

    // The visible item of that name; null when there is none.
    QQuickItem* shown(const QString& name) const {
        QList<QQuickItem*> found;
        collect(window()->contentItem(), name, found);
        for (QQuickItem* item : found) {
            if (item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    }

    // The page the root shows, once no transition runs.
    QString page() const {
        QQuickItem* stack = shown(QStringLiteral("rootStack"));
        if (stack == nullptr || stack->property("busy").toBool()) {
            return {};
        }
        const auto* current = stack->property("currentItem").value<QQuickItem*>();
        return current != nullptr ? current->objectName() : QString();
    }

    QString text(const QString& name) const {
        QQuickItem* item = shown(name);
        return item != nullptr ? item->property("text").toString() : QString();
    }

    // Types into a field as a user does: focus it, select what is there, then one key at a time.
    bool type(const QString& name, const QString& text) const {
        QQuickItem* field = shown(name);
        if (field == nullptr) {
            qWarning("no visible field %s", qPrintable(name));
            return false;
        }
        field->forceActiveFocus(Qt::MouseFocusReason);
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            QTest::keyClick(window(), c.toLatin1());
        }
        return field->property("text").toString() == text;
    }

    // Presses a visible, enabled button.
    bool press(const QString& name) const {
        QQuickItem* button = shown(name);
        if (button == nullptr || !button->isEnabled()) {
            qWarning("no visible enabled button %s", qPrintable(name));
            return false;
        }
        // Buttons of the controls library say clicked(), our own taps tapped().
        const bool clicks = button->metaObject()->indexOfSignal("clicked()") >= 0;
        return QMetaObject::invokeMethod(button, clicks ? "clicked" : "tapped");
    }

    // Taps the middle of a visible item with the mouse, scrolled into view first.
    bool tap(QQuickItem* item) const {
        if (item == nullptr || !item->isVisible()) {
            return false;
        }
        reveal(item);
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (!QRectF(QPointF(0, 0), QSizeF(window()->size())).contains(middle)) {
            qWarning("%s is off the window", qPrintable(item->objectName()));
            return false;
        }
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        return true;
    }
    bool tap(const QString& name) const { return tap(shown(name)); }

    // The name of the item with the keyboard focus, or of its nearest named ancestor.
    QString focused() const {
        for (QQuickItem* item = window()->activeFocusItem(); item != nullptr; item = item->parentItem()) {
            if (!item->objectName().isEmpty()) {
                return item->objectName();
            }
        }
        return {};
    }
    // Presses Tab (or Shift+Tab) until the item of that name has the focus; false after `limit` presses.
    bool tabTo(const QString& name, int limit = 40, bool backwards = false) const {
        for (int i = 0; i < limit; ++i) {
            if (focused() == name) {
                return true;
            }
            QTest::keyClick(window(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        qWarning("Tab never reached %s (focus on %s)", qPrintable(name), qPrintable(focused()));
        return focused() == name;
    }
    // Types into whatever has the focus, one key at a time.
    void keys(const QString& text) const {
        for (const QChar ch : text) {
            QTest::keyClick(window(), ch.toLatin1());
        }
    }

    // The visible item of that name inside `scope`.
    static QQuickItem* shownIn(QQuickItem* scope, const QString& name) {
        QList<QQuickItem*> found;
        collect(scope, name, found);
        for (QQuickItem* item : found) {
            if (item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    }

    // The household tab's device cards, by the name they show.
    QQuickItem* deviceCard(const QString& deviceName) const {
        QList<QQuickItem*> cards;
        collect(window()->contentItem(), QStringLiteral("tavrinDevice"), cards);
        for (QQuickItem* card : cards) {
            if (card->isVisible() &&
                card->property("device").toMap().value(QStringLiteral("name")).toString() == deviceName) {
                return card;
            }
        }
        return nullptr;
    }
    int deviceCount() const {
        QList<QQuickItem*> cards;
        collect(window()->contentItem(), QStringLiteral("tavrinDevice"), cards);
        return int(std::count_if(cards.begin(), cards.end(), [](QQuickItem* c) { return c->isVisible(); }));
    }

    // The text of the shell's message bar while it shows.
    QString message() const {
        QQuickItem* bar = shown(QStringLiteral("shellMessage"));
        if (bar == nullptr) {
            return {};
        }
        for (QQuickItem* child : bar->childItems()) {
            if (child->metaObject()->indexOfProperty("text") >= 0) {
                return child->property("text").toString();
            }
        }
        return {};
    }

    // Presses a visible, enabled button inside `scope`.
    static bool pressIn(QQuickItem* scope, const QString& name) {
        QQuickItem* button = scope ? shownIn(scope, name) : nullptr;
        if (button == nullptr || !button->isEnabled()) {
            qWarning("no visible enabled button %s", qPrintable(name));
            return false;
        }
        const bool clicks = button->metaObject()->indexOfSignal("clicked()") >= 0;
        return QMetaObject::invokeMethod(button, clicks ? "clicked" : "tapped");
    }

    // The very first start of the client on this machine: it turns autostart on and says so.
    bool firstRun = false;
    // The language the user chose ("ru", "en"), stored before each start; empty: as stored.
    QString lang;
    DemoWorld world;
    QTemporaryDir dir;
    MemorySecretStore secrets;
    LinkRecorder links;
    MemoryClipboard clipboard;
    Timing timing = windowTiming();
    // How the client ends itself for an update's installer; empty: the application's exit.
    std::function<void(int)> exit;
    // Last, so that it goes first: the window uses all of the above.
    std::unique_ptr<AppWindow> app;
};

} // namespace mirvalo::test
