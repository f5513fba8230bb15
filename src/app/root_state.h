#pragma once

#include "api/server_item.h"
#include "app/main_shell.h"
#include "platform/timing.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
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
public:
    enum class Screen { Spinner, Onboarding, ActivationResume, EmailRequired, MainShell };
    Q_ENUM(Screen)

    // The pieces of other areas that the root starts or clears. Each is optional.
    struct Hooks {
        std::function<void()> loadControllers;  // theme, routing and parental choices
        std::function<void()> startDiagnostics; // the diagnostic journal and its uploader
        std::function<void()> maybeCheckUpdate;
        std::function<void()> initWinShell;
        std::function<void()> clearParental;
        std::function<void()> clearNative; // the native core's stored state
        // Builds the main shell when the main face comes up; without it there is none.
        std::function<std::unique_ptr<MainShell>()> makeShell;
    };

    RootState(MirvaloApi& api, SessionStore& session, const Timing& timing, Hooks hooks = {},
              QObject* parent = nullptr);

    Screen screen() const;
    std::optional<bool> hasSession() const { return _hasSession; }
    bool trialGate() const { return _trialGate; }
    bool emailGate() const { return _emailGate; }
    MainShell* shell() const { return _shell.get(); }

    // Starts the root: loads, hooks the forced sign-out, resolves the session, starts the timers.
    void initState();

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

    // The service rejected the session.
    void _forceLogout();

    // The five servers shown until the service has answered, in the language active at first use.
    static const QList<ServerItem>& _fallbackServers();

Q_SIGNALS:
    void screenChanged();
    void shellChanged();
    void authRequested(bool loginFirst);
    void authClosed();

private:
    QCoro::Task<void> _resolveSession(int attempt = 0);
    QCoro::Task<void> _checkGate();
    void _openAuth(bool loginFirst);
    void setState(std::optional<bool> hasSession, bool trialGate, bool emailGate);
    void callHook(const std::function<void()>& hook) const;
    // The shell lives exactly while the main face is shown.
    void syncShell();

    MirvaloApi& _api;
    SessionStore& _session;
    const Timing& _timing;
    Hooks _hooks;

    std::optional<bool> _hasSession;
    bool _trialGate = false;
    bool _emailGate = false;
    QTimer _updateTimer;
    std::unique_ptr<MainShell> _shell;
};

} // namespace mirvalo
