#pragma once

// The root's pure rules: which gates an account sets, the servers shown before the service answers,
// and what the tray and the close button are told. Tested directly; the root and its window shell
// apply them.

#include "api/account.h"
#include "api/server_item.h"
#include "engine/vpn_status.h"
#include "platform/timing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace mirvalo {

// The faces of a signed-in session an account asks for: the trial's activation is still pending,
// or the account has no e-mail address (blanks count as none). The trial wins.
struct AccountGates {
    bool trial = false;
    bool email = false;
};
AccountGates gatesOf(const Account& account);

// The five servers shown until the service has answered, in the language active at first use.
const QList<ServerItem>& fallbackServers();

// What the tray shows for a tunnel status: the tooltip and the two flags the runner draws by.
struct TrayStatus {
    QString tip;
    bool connected = false;
    bool busy = false;
};
TrayStatus trayStatus(vpn::VpnStatus status);
// Equal signatures need not be sent again; the menu's language is part of it.
QString traySignature(const TrayStatus& status);

// The close button's mode for the stored choice (none: ask at the first close).
int closeModeFor(std::optional<bool> closeToTray);

// Whether the window's return checks for an update: the first return, or one at least `minGap`
// after the last that did.
bool updateOnShowDue(const std::optional<QDateTime>& lastShown, const QDateTime& now, Ms minGap);

} // namespace mirvalo
