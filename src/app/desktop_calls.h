#pragma once

#include <QCoroTask>
#include <functional>

namespace mirvalo {

// Start with Windows, as the account screen reads and changes it: each call reports its outcome.
// Empty until the autostart unit is wired; without is-enabled the state stays unknown.
struct AutostartCalls {
    std::function<QCoro::Task<bool>()> isEnabled;
    std::function<QCoro::Task<bool>()> enable;
    std::function<QCoro::Task<bool>()> disable;

    bool available() const { return isEnabled && enable && disable; }
};

// The close button's mode for the window shell: 1 hides to the tray, 2 quits. Empty until wired.
using CloseModeCall = std::function<void(int mode)>;

} // namespace mirvalo
