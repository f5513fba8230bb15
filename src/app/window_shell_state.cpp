/*
 * Joins the native window and tray to the tunnel, the stored settings and autostart. Events come
 * in through the hooks that start() installs on the shell; state goes back through pushTray, which
 * sends only when the signature differs from the last one sent. The close question and the
 * autostart notice are flags here that views follow by signal. Autostart's first run needs both
 * start() and firstFrame(), in either order, and happens once.
 */
#include "app/window_shell_state.h"

#include "app/root_rules.h"
#include "app/shell_process.h"
#include "engine/vpn_controller.h"
#include "i18n/mstrings.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "winshell/win_autostart.h"
#include "winshell/win_shell.h"

#include <QPointer>

namespace mirvalo {

WindowShellState::WindowShellState(Parts parts, const Timing& timing, Hooks hooks, QObject* parent)
    : QObject(parent)
    , _parts(parts)
    , _timing(timing)
    , _hooks(std::move(hooks)) {}

void WindowShellState::start() {
    if (_started) {
        return;
    }
    _started = true;
    WinShell& shell = _parts.shell;
    QPointer<WindowShellState> self(this);
    // This hook and quitHook hold plain pointers and do not depend on this object, so the process
    // state and the controller must live as long as the shell may call them.
    ShellProcess* process = &_parts.process;
    shell.trayToggle = [process] { process->trayToggle(); };
    VpnController* vpn = &_parts.vpn;
    shell.quitHook = [vpn] { return vpn->disconnect(); };
    // Wraps a member function as a hook that does nothing once this object is gone, because the
    // shell keeps its hooks.
    const auto call = [self](void (WindowShellState::*step)()) {
        return [self, step] {
            if (self) {
                (self.data()->*step)();
            }
        };
    };
    shell.hiddenHook = call(&WindowShellState::trayHintOnce);
    shell.shownHook = call(&WindowShellState::onWindowShown);
    shell.closeRequestedHook = call(&WindowShellState::askCloseMode);
    shell.detailsHook = call(&WindowShellState::openDetails);
    connect(vpn, &VpnController::changed, this, &WindowShellState::pushTray);
    shell.setCloseMode(closeModeFor(_parts.settings.boolean(kCloseToTrayKey)));
    pushTray();
    // Covers a first frame that came before start(); firstFrame() covers the other order.
    // _autostartStarted keeps later frames from running it again.
    if (_firstFrameSeen) {
        _autostartStarted = true;
        autostartFirstRun();
    }
}

void WindowShellState::firstFrame() {
    _firstFrameSeen = true;
    if (_started && !_autostartStarted) {
        _autostartStarted = true;
        autostartFirstRun();
    }
}

void WindowShellState::languageChanged() {
    pushTray();
}

void WindowShellState::pushTray() {
    // A language change or a details handler may come before start(). Nothing is lost by
    // returning, since start() pushes the tray itself.
    if (!_started) {
        return;
    }
    const TrayStatus status = trayStatus(_parts.vpn.status());
    // Whether the menu offers the details is part of what the runner was told.
    const QString signature = traySignature(status) + (_openDetails ? QStringLiteral("|details") : QString());
    // The controller's signal may come without a change in what the tray shows; equal signatures
    // end here and spare the shell the calls.
    if (signature == _traySignature) {
        return;
    }
    _traySignature = signature;
    _parts.shell.setLabels(mt(QStringLiteral("tray.open")), mt(QStringLiteral("tray.connect")),
                           mt(QStringLiteral("tray.disconnect")), mt(QStringLiteral("tray.quit")),
                           _openDetails ? mt(QStringLiteral("tray.details")) : QString());
    _parts.shell.setStatus(status.tip, status.connected, status.busy);
}

void WindowShellState::askCloseMode() {
    if (_closeAskOpen) {
        return;
    }
    _closeAskOpen = true;
    Q_EMIT closeAskChanged();
}

void WindowShellState::dismissCloseAsk() {
    if (_closeAskOpen) {
        _closeAskOpen = false;
        Q_EMIT closeAskChanged();
    }
}

void WindowShellState::answerCloseAsk(bool keepRunning) {
    if (!_closeAskOpen) {
        return;
    }
    // The flag falls first, so the dialog is told to close before the window hides or the client
    // begins to quit, and a second answer is ignored.
    _closeAskOpen = false;
    Q_EMIT closeAskChanged();
    _parts.settings.setBoolean(kCloseToTrayKey, keepRunning);
    // The bool becomes an optional that holds a value, so the mode is now tray or quit and the
    // question is not asked again.
    _parts.shell.setCloseMode(closeModeFor(keepRunning));
    if (keepRunning) {
        _parts.shell.hide();
    } else {
        _parts.shell.quitAfterDisconnect();
    }
}

void WindowShellState::onWindowShown() {
    // Returning here leaves _lastShown alone, so a return of the window during the mandatory
    // dialog does not delay the next check.
    if (_hooks.mandatoryUpdateOpen && _hooks.mandatoryUpdateOpen()) {
        return;
    }
    const QDateTime now = _parts.clock.now();
    if (!updateOnShowDue(_lastShown, now, _timing.updateOnShowMinGap)) {
        return;
    }
    // Stamped only when a check is due. With a gap of 30 minutes, returns at 0, 20 and 40 check at
    // 0 and 40, because 40 is measured from 0 and not from 20.
    _lastShown = now;
    if (_hooks.checkUpdateOnShow) {
        _hooks.checkUpdateOnShow();
    }
}

void WindowShellState::trayHintOnce() {
    if (_parts.settings.boolean(kTrayHintKey).value_or(false)) {
        return;
    }
    // Stored before the message is shown, so the next hide finds the mark and stays silent.
    _parts.settings.setBoolean(kTrayHintKey, true);
    showMessage(mt(QStringLiteral("tray.hintTitle")), mt(QStringLiteral("tray.hintBody")));
}

void WindowShellState::setDetailsHandler(std::function<void()> open) {
    _openDetails = std::move(open);
    pushTray();
}

void WindowShellState::openDetails() {
    if (_openDetails) {
        _openDetails();
    }
}

void WindowShellState::showMessage(const QString& title, const QString& text) {
    _parts.shell.balloon(title, text);
}

QCoro::Task<void> WindowShellState::autostartFirstRun() {
    QPointer<WindowShellState> self(this);
    WinAutostart* autostart = &_parts.autostart;
    // The key records that autostart was once enabled. From then on enable() is not called here,
    // so a user's later choice to turn it off is not undone at the next start.
    if (_parts.settings.boolean(WinAutostart::kInitKey).value_or(false)) {
        co_await autostart->refreshIfStale();
        co_return;
    }
    const bool enabled = co_await autostart->enable();
    // A failed enable leaves the key unset and shows no notice, so the next start tries again.
    if (!self || !enabled) {
        co_return;
    }
    _parts.settings.setBoolean(WinAutostart::kInitKey, true);
    _autostartNotice = true;
    Q_EMIT autostartNoticeChanged();
}

void WindowShellState::autostartTurnOff() {
    if (!_autostartNotice || _autostartBusy) {
        return;
    }
    _autostartBusy = true;
    Q_EMIT autostartNoticeChanged();
    QPointer<WindowShellState> self(this);
    QCoro::connect(_parts.autostart.disable(), this, [self](bool /*deleted*/) {
        if (!self) {
            return;
        }
        self->_autostartBusy = false;
        self->_autostartNotice = false;
        Q_EMIT self->autostartNoticeChanged();
    });
}

void WindowShellState::dismissAutostartNotice() {
    // While the turn-off runs the notice cannot be dismissed; it closes when that task completes.
    if (_autostartNotice && !_autostartBusy) {
        _autostartNotice = false;
        Q_EMIT autostartNoticeChanged();
    }
}

} // namespace mirvalo
