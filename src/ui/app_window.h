#pragma once

// The whole client in one object: the composition root, the sign-in services and the window's
// engine, assembled in start-up order. `main` and the window tests build the same thing.

#include "app/app_context.h"

#include <QString>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace mirvalo {

class AccountServices;
class ConnectionNotices;
class ConnectionServices;
class HouseholdServices;
class SignInServices;
class SupportServices;
class TrayIcon;
class TrayRunner;
class WindowPlacement;

class AppWindow {
public:
    explicit AppWindow(AppContext::Options options);
    // With an engine from preloadEngine().
    AppWindow(AppContext::Options options, std::unique_ptr<QQmlApplicationEngine> engine);
    // An engine that starts loading the window's types on its own thread at once, so that the rest of
    // the start (fonts, the composition root) runs meanwhile. After the application and its style.
    static std::unique_ptr<QQmlApplicationEngine> preloadEngine();
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Before load: the window starts in the tray (minimised without one) instead of showing.
    void setStartInTray(bool inTray) { _startInTray = inTray; }
    // Before load: the tray icon to use instead of Qt's own (a test's recorder); not owned.
    void setTrayIcon(TrayIcon* tray) { _trayIcon = tray; }

    // Loads the window and starts the root flow; false when the window could not be made.
    bool load();

    AppContext& context() { return *_context; }
    SignInServices& signIn() { return *_signIn; }
    SupportServices& support() { return *_support; }
    HouseholdServices& household() { return *_household; }
    AccountServices& accountServices() { return *_account; }
    ConnectionServices& connection() { return *_connection; }
    QQmlApplicationEngine& engine() { return *_engine; }
    // The loaded window; null before load() or when it failed.
    QQuickWindow* window() const;
    // The window shell's native side; null without a QApplication (no widgets, so no tray menu).
    TrayRunner* runner() const { return _runner.get(); }
    // The tray icon in use; null without a runner.
    TrayIcon* trayIcon() const { return _trayIcon; }

private:
    std::unique_ptr<AppContext> _context;
    std::unique_ptr<SignInServices> _signIn;
    std::unique_ptr<SupportServices> _support;
    std::unique_ptr<HouseholdServices> _household;
    std::unique_ptr<AccountServices> _account;
    std::unique_ptr<ConnectionServices> _connection;
    std::unique_ptr<ConnectionNotices> _notices;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    bool _startInTray = false;
    std::unique_ptr<TrayIcon> _ownTray;
    TrayIcon* _trayIcon = nullptr;
    std::unique_ptr<TrayRunner> _runner;
    std::unique_ptr<WindowPlacement> _placement;
};

} // namespace mirvalo
