#include "winshell/win_shell.h"

#include <QPointer>
#include <QTimer>
#include <exception>

namespace mirvalo {

namespace {

// The quit hook's own failure must not keep the client from quitting.
QCoro::Task<void> runGuarded(std::function<QCoro::Task<void>()> hook) {
    try {
        // The hook is a by-value parameter, so the coroutine frame keeps it, with its captures,
        // alive while this await is suspended.
        co_await hook();
    } catch (const std::exception& e) {
        qWarning("winshell: the quit hook failed: %s", e.what());
    } catch (...) {
        qWarning("winshell: the quit hook failed");
    }
}

} // namespace

WinShell::WinShell(const Timing& timing, QObject* parent)
    : QObject(parent)
    , _timing(timing) {}

void WinShell::init(NativeShell* native) {
    // A null argument leaves the field null, so a later call with a real native side still
    // installs the handler.
    if (_native != nullptr || native == nullptr) {
        return;
    }
    _native = native;
    // The native side may hold the handler longer than this object lives; the pointer turns null
    // on destruction and a late call then does nothing.
    QPointer<WinShell> self(this);
    _native->setMethodCallHandler([self](const QString& method) {
        if (self) {
            self->_onCall(method);
        }
    });
}

void WinShell::_call(const QString& method, const QVariantMap& arguments) {
    if (_native == nullptr) {
        return;
    }
    try {
        _native->invokeMethod(method, arguments);
    } catch (const std::exception& e) {
        qWarning("winshell: %s failed: %s", qPrintable(method), e.what());
    } catch (...) {
        qWarning("winshell: %s failed", qPrintable(method));
    }
}

void WinShell::_onCall(const QString& method) {
    // While the client quits, a click on the menu or the window changes nothing.
    if (_quitting) {
        return;
    }
    auto run = [](const std::function<void()>& hook) {
        if (hook) {
            hook();
        }
    };
    if (method == QLatin1String("toggle")) {
        run(trayToggle);
    } else if (method == QLatin1String("hidden")) {
        run(hiddenHook);
    } else if (method == QLatin1String("shown")) {
        run(shownHook);
    } else if (method == QLatin1String("closeRequested")) {
        run(closeRequestedHook);
    } else if (method == QLatin1String("details")) {
        run(detailsHook);
    } else if (method == QLatin1String("quitRequested")) {
        quitAfterDisconnect();
    }
}

void WinShell::setLabels(const QString& open, const QString& connect, const QString& disconnect,
                         const QString& quit, const QString& details) {
    QVariantMap labels{{QStringLiteral("open"), open},
                       {QStringLiteral("connect"), connect},
                       {QStringLiteral("disconnect"), disconnect},
                       {QStringLiteral("quit"), quit}};
    if (!details.isEmpty()) {
        labels.insert(QStringLiteral("details"), details);
    }
    _call(QStringLiteral("setLabels"), labels);
}

void WinShell::setStatus(const QString& tip, bool connected, bool busy) {
    _call(QStringLiteral("setStatus"), {{QStringLiteral("tip"), tip},
                                        {QStringLiteral("connected"), connected},
                                        {QStringLiteral("busy"), busy}});
}

void WinShell::setCloseMode(int mode) {
    _call(QStringLiteral("setCloseMode"), {{QStringLiteral("mode"), mode}});
}

void WinShell::hide() {
    _call(QStringLiteral("hide"));
}

void WinShell::balloon(const QString& title, const QString& text) {
    _call(QStringLiteral("balloon"), {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}});
}

void WinShell::removeIcon() {
    _call(QStringLiteral("removeIcon"));
}

void WinShell::quit() {
    _call(QStringLiteral("quit"));
}

void WinShell::quitAfterDisconnect() {
    if (_quitting) {
        return;
    }
    // Set before the signal, so a slot that calls back into this method returns at once.
    _quitting = true;
    Q_EMIT quittingChanged();
    // Started before the hook, so a hook that does not complete cannot hold back "quit" beyond the
    // wait.
    QTimer::singleShot(_timing.quitDisconnectWait, this, &WinShell::_finishQuit);
    if (!quitHook) {
        _finishQuit();
        return;
    }
    QCoro::connect(runGuarded(quitHook), this, [this] { _finishQuit(); });
}

void WinShell::_finishQuit() {
    if (_quitSent) {
        return;
    }
    _quitSent = true;
    quit();
}

} // namespace mirvalo
