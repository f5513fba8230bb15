#include "winshell/tray_runner.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <stdexcept>

namespace mirvalo {

TrayRunner::TrayRunner(QWindow& window, TrayIcon& tray, QObject* parent)
    : QObject(parent)
    , _window(window)
    , _tray(tray) {
    onQuit = [] { QCoreApplication::quit(); };
    _open = _menu.addAction(QString());
    _open->setObjectName(QStringLiteral("trayOpen"));
    _toggle = _menu.addAction(QString());
    _toggle->setObjectName(QStringLiteral("trayToggle"));
    _details = _menu.addAction(QString());
    _details->setObjectName(QStringLiteral("trayDetails"));
    _details->setVisible(false);
    _menu.addSeparator();
    _quit = _menu.addAction(QString());
    _quit->setObjectName(QStringLiteral("trayQuit"));
    connect(_open, &QAction::triggered, this, &TrayRunner::openWindow);
    connect(_toggle, &QAction::triggered, this, [this] { send(QStringLiteral("toggle")); });
    connect(_details, &QAction::triggered, this, [this] {
        openWindow();
        send(QStringLiteral("details"));
    });
    connect(_quit, &QAction::triggered, this, [this] { send(QStringLiteral("quitRequested")); });
    refreshMenu();

    _tray.setMenu(&_menu);
    _tray.clicked = [this] { openWindow(); };
    if (_tray.available()) {
        _tray.setVisible(true);
    }
    _window.installEventFilter(this);
    connect(&_window, &QWindow::visibilityChanged, this, &TrayRunner::onVisibility);
}

// The tray and window are references and can outlive this object, so the callback, the menu
// pointer and the filter that lead back here are withdrawn first.
TrayRunner::~TrayRunner() {
    _tray.clicked = nullptr;
    _tray.setMenu(nullptr);
    _window.removeEventFilter(this);
}

void TrayRunner::setMethodCallHandler(Handler handler) {
    _handler = std::move(handler);
}

// Calls made before a handler is set are dropped, not queued.
void TrayRunner::send(const QString& method) {
    if (_handler && !_quitting) {
        _handler(method);
    }
}

void TrayRunner::invokeMethod(const QString& method, const QVariantMap& arguments) {
    if (method == QLatin1String("setLabels")) {
        _open->setText(arguments.value(QStringLiteral("open")).toString());
        _connectLabel = arguments.value(QStringLiteral("connect")).toString();
        _disconnectLabel = arguments.value(QStringLiteral("disconnect")).toString();
        _quit->setText(arguments.value(QStringLiteral("quit")).toString());
        _details->setText(arguments.value(QStringLiteral("details")).toString());
        _details->setVisible(!_details->text().isEmpty());
        refreshMenu();
    } else if (method == QLatin1String("setStatus")) {
        _connected = arguments.value(QStringLiteral("connected")).toBool();
        _busy = arguments.value(QStringLiteral("busy")).toBool();
        _tray.setToolTip(arguments.value(QStringLiteral("tip")).toString());
        _tray.setLook(_busy ? TrayIcon::Look::Connecting
                            : (_connected ? TrayIcon::Look::Connected : TrayIcon::Look::Disconnected));
        refreshMenu();
    } else if (method == QLatin1String("setCloseMode")) {
        const int mode = arguments.value(QStringLiteral("mode")).toInt();
        if (mode < 0 || mode > 2) {
            throw std::invalid_argument("close mode out of range");
        }
        _closeMode = mode;
    } else if (method == QLatin1String("hide")) {
        hideToTray();
    } else if (method == QLatin1String("balloon")) {
        if (_tray.available() && _tray.visible()) {
            _tray.showMessage(arguments.value(QStringLiteral("title")).toString(),
                              arguments.value(QStringLiteral("text")).toString());
        }
    } else if (method == QLatin1String("removeIcon")) {
        _tray.setVisible(false);
    } else if (method == QLatin1String("quit")) {
        _quitting = true;
        _tray.setVisible(false);
        if (onQuit) {
            onQuit();
        }
    } else {
        throw std::invalid_argument("unknown window-shell method");
    }
}

void TrayRunner::refreshMenu() {
    _toggle->setText(_connected ? _disconnectLabel : _connectLabel);
    _toggle->setEnabled(!_busy);
}

void TrayRunner::hideToTray() {
    if (_tray.available() && _tray.visible()) {
        // Set before hiding, as hide() can trigger onVisibility at once. Only this branch sends
        // "hidden"; the minimising one does not.
        _away = true;
        _window.hide();
        send(QStringLiteral("hidden"));
        return;
    }
    // No icon to come back by: the taskbar keeps the window.
    _window.showMinimized();
}

void TrayRunner::startInTray() {
    // The window has not been shown yet, so no visibility change would set this. With it, the
    // first opening sends "shown".
    _away = true;
    if (!(_tray.available() && _tray.visible())) {
        _window.showMinimized();
    }
}

void TrayRunner::openWindow() {
    if (_quitting) {
        return;
    }
    if (_window.windowStates() & Qt::WindowMinimized) {
        // Only the minimised flag is cleared: a window that is both minimised and maximised comes
        // back maximised.
        Qt::WindowStates states = _window.windowStates();
        states.setFlag(Qt::WindowMinimized, false);
        _window.setWindowStates(states);
    }
    _window.show();
    _window.raise();
    _window.requestActivate();
}

void TrayRunner::onVisibility(QWindow::Visibility visibility) {
    if (_quitting) {
        return;
    }
    if (visibility == QWindow::Minimized || visibility == QWindow::Hidden) {
        _away = true;
        return;
    }
    // Going from minimised to windowed sends "shown" once; a later change from windowed to
    // maximised finds `_away` false and sends nothing.
    if (_away) {
        _away = false;
        send(QStringLiteral("shown"));
    }
}

bool TrayRunner::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &_window || event->type() != QEvent::Close || _quitting || !_handler) {
        return QObject::eventFilter(watched, event);
    }
    event->ignore();
    if (holdsClose && holdsClose()) {
        return true;
    }
    switch (_closeMode) {
    case 1:
        hideToTray();
        break;
    case 2:
        send(QStringLiteral("quitRequested"));
        break;
    default:
        send(QStringLiteral("closeRequested"));
        break;
    }
    return true;
}

} // namespace mirvalo
