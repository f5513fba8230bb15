#pragma once

#include "api/server_item.h"
#include "app/main_shell.h"
#include "app/window_shell_state.h"
#include "platform/timing.h"
#include "update/update_prompt.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace mirvalo {

class MirvaloApi;
class SessionStore;

// What the root of the window shows, chosen from the session and the account's gates.
class RootState : public QObject {
    Q_OBJECT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    // The main shell while the main face is shown, else null.
    Q_PROPERTY(mirvalo::MainShell* shell READ shell NOTIFY shellChanged)
    // The first close's question: keep running in the tray or quit.
    Q_PROPERTY(bool closeAskOpen READ closeAskOpen NOTIFY closeAskChanged)
    // The first start's note that autostart is on, and its "Turn off" running.
    Q_PROPERTY(bool autostartNoticeOpen READ autostartNoticeOpen NOTIFY autostartNoticeChanged)
    Q_PROPERTY(bool autostartBusy READ autostartBusy NOTIFY autostartNoticeChanged)
    // The update checks' side of the root: the mandatory dialog's state; null without updates.
    Q_PROPERTY(mirvalo::UpdatePrompt* updates READ updates CONSTANT)
    // The one root dialog on show: the others wait their turn, in the order they asked.
    Q_PROPERTY(Dialog dialog READ dialog NOTIFY dialogChanged)
    // The window's first frame is on screen: what it did not need may load now.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)
public:
    // SigningOut: the tunnel is going down before the session and the account's state are cleared.
    enum class Screen { Spinner, Onboarding, ActivationResume, EmailRequired, MainShell, SigningOut };
    Q_ENUM(Screen)
    enum class Dialog { NoDialog, CloseAsk, AutostartNotice, MandatoryUpdate };
    Q_ENUM(Dialog)

    // The pieces of other areas that the root starts or clears. Each is optional.
    struct Hooks {
        std::function<void()> loadControllers;  // theme, routing and parental choices
        std::function<void()> startDiagnostics; // the diagnostic journal and its uploader
        // One hook for the four triggers of an update check; the trigger says which.
        std::function<void(UpdateTrigger)> maybeCheckUpdate;
        std::function<void()> initWinShell;
        std::function<void()> clearParental;
        std::function<void()> clearNative; // the native core's stored state
        // Takes the tunnel down for a sign-out (a running connect is cancelled) and keeps it down:
        // nothing may carry the old account's key or rules into the next one.
        std::function<QCoro::Task<>()> tunnelDown;
        // Builds the main shell when the main face comes up; without it there is none.
        std::function<std::unique_ptr<MainShell>()> makeShell;
        // Whether the mandatory update dialog is showing; the window's return checks nothing then.
        std::function<bool()> mandatoryUpdateOpen;
    };

    // Where the close button's choice and the tray hint are stored.
    static inline const QString& kCloseToTrayKey = WindowShellState::kCloseToTrayKey;
    static inline const QString& kTrayHintKey = WindowShellState::kTrayHintKey;

    RootState(MirvaloApi& api, SessionStore& session, const Timing& timing, Hooks hooks = {},
              QObject* parent = nullptr);
    // Before initState: the tray, the close button and autostart. Without them the root has none.
    void setWindowShell(WindowShellState::Parts parts);
    WindowShellState* windowShell() const { return _win.get(); }
    // The update prompt the views show (owned elsewhere, lives as long as the root).
    void setUpdatePrompt(UpdatePrompt* updates);
    UpdatePrompt* updates() const { return _updates; }

    Screen screen() const;
    std::optional<bool> hasSession() const { return _hasSession; }
    bool trialGate() const { return _trialGate; }
    bool emailGate() const { return _emailGate; }
    MainShell* shell() const { return _shell.get(); }
    bool closeAskOpen() const { return _win && _win->closeAskOpen(); }
    bool autostartNoticeOpen() const { return _win && _win->autostartNoticeOpen(); }
    bool autostartBusy() const { return _win && _win->autostartBusy(); }
    Dialog dialog() const { return _dialogs.isEmpty() ? Dialog::NoDialog : _dialogs.first(); }
    bool firstFrameShown() const { return _firstFrameSeen; }

    // Starts the root: loads, hooks the forced sign-out, resolves the session, starts the timers.
    void initState();
    // The language in force changed: the tray's tooltip and menu follow at once.
    void languageChanged();

    // Onboarding asks for the sign-in screen; the view pushes it on `authRequested`.
    Q_INVOKABLE void openAuth(bool loginFirst);
    // The pushed sign-in screen completed; the view pops it on `authClosed`.
    Q_INVOKABLE void authDone();
    // Resume-activation face.
    Q_INVOKABLE void activationDone();
    Q_INVOKABLE void activationCancelled();
    // E-mail-required face.
    Q_INVOKABLE void emailDone();
    Q_INVOKABLE void emailLogout();
    // Main shell.
    Q_INVOKABLE void shellLogout();

    // The close question answered: true keeps the client running in the tray, false quits.
    Q_INVOKABLE void answerCloseAsk(bool keepRunning);
    // Closed without an answer (a tap outside, Escape): nothing changes.
    Q_INVOKABLE void dismissCloseAsk();
    // The autostart note's "Turn off": deletes the task, then closes the note if it still shows.
    Q_INVOKABLE void autostartTurnOff();
    // "Got it" or a tap outside: autostart stays on.
    Q_INVOKABLE void dismissAutostartNotice();
    // The window's first frame was shown; the first start's autostart runs after it.
    void firstFrame();

Q_SIGNALS:
    void screenChanged();
    void shellChanged();
    void authRequested(bool loginFirst);
    void authClosed();
    void closeAskChanged();
    void autostartNoticeChanged();
    void dialogChanged();
    void firstFrameShownChanged();

private:
    QCoro::Task<void> resolveSession(int attempt = 0);
    QCoro::Task<void> checkGate();
    // The service rejected the session.
    void forceLogout();
    void setState(std::optional<bool> hasSession, bool trialGate, bool emailGate);
    // The three sign-outs: each takes the tunnel down (waiting at most as quitting does), then
    // clears what it owns and shows onboarding.
    enum class SignOut { shell, emailRequired, forced };
    QCoro::Task<void> signOut(SignOut kind);
    void callHook(const std::function<void()>& hook) const;
    void checkUpdate(UpdateTrigger trigger) const;
    // The shell lives exactly while the main face is shown.
    void syncShell();
    // Brings the queue of root dialogs in line with what each wants; the close question, which
    // answers the user's own click, goes first.
    void syncDialogs();

    MirvaloApi& _api;
    SessionStore& _session;
    const Timing& _timing;
    Hooks _hooks;

    std::optional<bool> _hasSession;
    bool _trialGate = false;
    bool _emailGate = false;
    QTimer _updateTimer;
    std::unique_ptr<MainShell> _shell;
    bool _signingOut = false;

    std::unique_ptr<WindowShellState> _win;
    QPointer<UpdatePrompt> _updates;
    bool _firstFrameSeen = false;
    QList<Dialog> _dialogs;
};

} // namespace mirvalo
