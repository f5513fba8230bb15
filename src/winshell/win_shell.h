#pragma once

#include "platform/timing.h"
#include "winshell/native_shell.h"

#include <QCoroTask>
#include <QObject>
#include <functional>

namespace mirvalo {

// The client's side of the window-shell channel: what it sends the native runner (tray labels and
// status, the close mode, hide, quit, a balloon, removing the icon) and what it answers (the tray's
// toggle, the window hidden or shown, a close or a quit asked for). Every call is fire-and-forget.
class WinShell : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool quitting READ quitting NOTIFY quittingChanged)
public:
    // Close modes sent to the native side.
    enum CloseMode { kCloseAsk = 0, kCloseToTray = 1, kCloseQuits = 2 };

    explicit WinShell(const Timing& timing, QObject* parent = nullptr);

    // Installs the incoming handler on `native`, once; later calls change nothing. Without a native
    // side every call goes nowhere.
    void init(NativeShell* native);
    bool initialised() const { return _native != nullptr; }

    // Hooks run on incoming calls; each may be empty.
    std::function<void()> trayToggle;            // "toggle"
    std::function<QCoro::Task<void>()> quitHook; // before "quit": the tunnel goes down
    std::function<void()> hiddenHook;            // "hidden"
    std::function<void()> shownHook;             // "shown"
    std::function<void()> closeRequestedHook;    // "closeRequested"
    std::function<void()> detailsHook;           // "details": the menu's connection details

    // Without `details` the menu has no connection details item.
    void setLabels(const QString& open, const QString& connect, const QString& disconnect,
                   const QString& quit, const QString& details = {});
    void setStatus(const QString& tip, bool connected, bool busy);
    void setCloseMode(int mode);
    void hide();
    void balloon(const QString& title, const QString& text);
    void removeIcon();
    // Sends "quit" at once, without taking the tunnel down; `quitAfterDisconnect` is the usual way.
    void quit();

    // Every quit of the client: runs the quit hook, waits for it at most `quitDisconnectWait` (its
    // failure and the time-out are ignored), then sends "quit". Runs once; from its start on,
    // incoming calls do nothing.
    void quitAfterDisconnect();
    bool quitting() const { return _quitting; }

Q_SIGNALS:
    void quittingChanged();

private:
    // The native side's call, as the handler receives it.
    void _onCall(const QString& method);
    void _call(const QString& method, const QVariantMap& arguments = {});
    void _finishQuit();

    const Timing& _timing;
    NativeShell* _native = nullptr;
    bool _quitting = false;
    bool _quitSent = false;
};

} // namespace mirvalo
