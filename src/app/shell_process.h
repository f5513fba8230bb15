#pragma once

#include <QObject>
#include <functional>

namespace mirvalo {

// What outlives one main shell in this process: whether the start-up autoconnect already ran, and
// the tray's "toggle" hook that the shown shell fills.
class ShellProcess {
public:
    bool autoconnectDone = false;

    void setTrayToggle(const QObject* owner, std::function<void()> hook) {
        _trayOwner = owner;
        _trayHook = std::move(hook);
    }
    // Only the shell that set the hook clears it: a newer shell may already have replaced it.
    void clearTrayToggle(const QObject* owner) {
        if (_trayOwner == owner) {
            _trayOwner = nullptr;
            _trayHook = nullptr;
        }
    }
    // Runs the hook; false while no shell is shown.
    bool trayToggle() const {
        if (!_trayHook) {
            return false;
        }
        _trayHook();
        return true;
    }

private:
    const QObject* _trayOwner = nullptr;
    std::function<void()> _trayHook;
};

} // namespace mirvalo
