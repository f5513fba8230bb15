#pragma once

#include "winshell/native_shell.h"
#include "winshell/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QWindow>
#include <functional>

namespace mirvalo {

// The native side of the window shell: owns the window's close button, the tray icon and its menu,
// answers the client's calls and sends it what the user did.
//
// Close modes: 0 sends "closeRequested", 1 hides to the tray and sends "hidden", 2 sends
// "quitRequested"; the window never closes by itself. Without a tray the window is minimised
// instead of hidden, so it never disappears without an icon to bring it back. A return from the tray
// or the taskbar sends "shown".
class TrayRunner final : public QObject, public NativeShell {
    Q_OBJECT
public:
    TrayRunner(QWindow& window, TrayIcon& tray, QObject* parent = nullptr);
    ~TrayRunner() override;

    void invokeMethod(const QString& method, const QVariantMap& arguments) override;
    void setMethodCallHandler(Handler handler) override;

    // Leaves the (not yet shown) window in the tray at start, or minimised without a tray.
    void startInTray();
    // Brings the window back as a click on the icon does: restored, in front, focused.
    void openWindow();

    QMenu& menu() { return _menu; }
    int closeMode() const { return _closeMode; }
    // Whether the window is away in the tray or the taskbar.
    bool away() const { return _away; }

    // Ends the process on "quit"; tests record it instead.
    std::function<void()> onQuit;
    // True when the window keeps itself open this time (it asks about unsaved edits first, and
    // closes again once they are settled).
    std::function<bool()> holdsClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send(const QString& method);
    void hideToTray();
    void refreshMenu();
    void onVisibility(QWindow::Visibility visibility);

    QWindow& _window;
    TrayIcon& _tray;
    Handler _handler;
    QMenu _menu;
    QAction* _open = nullptr;
    QAction* _toggle = nullptr;
    // Shown once the client names it.
    QAction* _details = nullptr;
    QAction* _quit = nullptr;
    QString _connectLabel;
    QString _disconnectLabel;
    bool _connected = false;
    bool _busy = false;
    int _closeMode = 0;
    bool _away = false;
    bool _quitting = false;
};

} // namespace mirvalo
