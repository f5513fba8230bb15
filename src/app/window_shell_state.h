#pragma once

#include "platform/timing.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <optional>

namespace mirvalo {

class Clock;
class KeyValueStore;
class ShellProcess;
class VpnController;
class WinAutostart;
class WinShell;

// The root's side of the window shell: the tray follows the tunnel and the language, the close
// button asks once whether to keep running in the tray, the first hide shows the tray hint, the
// window's return checks for an update, and the first start turns autostart on and says so.
class WindowShellState : public QObject {
    Q_OBJECT
public:
    // Owned elsewhere; each lives as long as this state.
    struct Parts {
        KeyValueStore& settings;
        VpnController& vpn;
        WinShell& shell;
        WinAutostart& autostart;
        ShellProcess& process;
        Clock& clock;
    };
    // What the root decides for it: the check on the window's return, and whether the mandatory
    // update dialog is showing (the return checks nothing then). Each may be empty.
    struct Hooks {
        std::function<void()> checkUpdateOnShow;
        std::function<bool()> mandatoryUpdateOpen;
    };

    static inline const QString kCloseToTrayKey = QStringLiteral("m_win_close_to_tray");
    static inline const QString kTrayHintKey = QStringLiteral("m_win_tray_hint");

    WindowShellState(Parts parts, const Timing& timing, Hooks hooks, QObject* parent = nullptr);

    // Answers the channel's calls, sends the close mode and the tray, and follows the tunnel; the
    // first start's autostart waits for the window's first frame.
    void start();
    void firstFrame();
    // The language in force changed: the tray's tooltip and menu follow at once.
    void languageChanged();

    bool closeAskOpen() const { return _closeAskOpen; }
    // The close question answered: true keeps the client running in the tray, false quits.
    void answerCloseAsk(bool keepRunning);
    // Closed without an answer (a tap outside, Escape): nothing changes.
    void dismissCloseAsk();

    bool autostartNoticeOpen() const { return _autostartNotice; }
    bool autostartBusy() const { return _autostartBusy; }
    // The note's "Turn off": deletes the task, then closes the note if it still shows.
    void autostartTurnOff();
    // "Got it" or a tap outside: autostart stays on.
    void dismissAutostartNotice();

    // The tray menu's "Connection details": brings the window up and runs `open`. Empty: no item.
    void setDetailsHandler(std::function<void()> open);
    // A notification balloon from the tray icon.
    void showMessage(const QString& title, const QString& text);

Q_SIGNALS:
    void closeAskChanged();
    void autostartNoticeChanged();

private:
    void pushTray();
    void askCloseMode();
    void onWindowShown();
    void trayHintOnce();
    void openDetails();
    QCoro::Task<void> autostartFirstRun();

    Parts _parts;
    const Timing& _timing;
    Hooks _hooks;
    std::function<void()> _openDetails;
    QString _traySignature;
    bool _closeAskOpen = false;
    std::optional<QDateTime> _lastShown;
    bool _started = false;
    bool _firstFrameSeen = false;
    bool _autostartStarted = false;
    bool _autostartNotice = false;
    bool _autostartBusy = false;
};

} // namespace mirvalo
