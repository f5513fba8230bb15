/*
 * Stateless rules that turn an account, a tunnel status, a stored choice or a pair of times into
 * the values the root and its window shell act on. For the tray, the result of trayStatus is fed
 * to traySignature, and the window shell compares that text with the last one to skip repeated
 * updates.
 */
#include "app/root_rules.h"

#include "i18n/mstrings.h"
#include "winshell/win_shell.h"

#include <QStringList>

namespace mirvalo {

AccountGates gatesOf(const Account& account) {
    const bool trial = account.trialPending;
    // A pending trial with a blank address gives {true, false}: the e-mail gate appears only when
    // the account is read again after the trial.
    return {trial, !trial && account.email.value_or(QString()).trimmed().isEmpty()};
}

const QList<ServerItem>& fallbackServers() {
    // Built on the first call and kept for the life of the process, so a later language change
    // does not retranslate the names.
    static const QList<ServerItem> servers{
        {0,
         mt(QStringLiteral("country.auto")),
         QStringLiteral("⚡"),
         mt(QStringLiteral("server.autoSubtitle")),
         QStringLiteral("auto"),
         {}},
        {4,
         mt(QStringLiteral("country.ru3")),
         QStringLiteral("🌍"),
         mt(QStringLiteral("server.ruAccessSubtitle")),
         QStringLiteral("ru3"),
         {}},
        {1,
         mt(QStringLiteral("country.de")),
         QStringLiteral("🇩🇪"),
         QStringLiteral("Netcup · Frankfurt"),
         QStringLiteral("de"),
         {}},
        {2,
         mt(QStringLiteral("country.nl")),
         QStringLiteral("🇳🇱"),
         QStringLiteral("Amsterdam"),
         QStringLiteral("nl"),
         {}},
        {3,
         mt(QStringLiteral("country.at")),
         QStringLiteral("🇦🇹"),
         QStringLiteral("Vienna"),
         QStringLiteral("at"),
         {}},
    };
    return servers;
}

TrayStatus trayStatus(vpn::VpnStatus status) {
    const bool busy = status == vpn::VpnStatus::connecting || status == vpn::VpnStatus::disconnecting;
    const bool connected = status == vpn::VpnStatus::connected;
    const QString tip = busy        ? mt(QStringLiteral("tray.tipBusy"))
                        : connected ? mt(QStringLiteral("tray.tipOn"))
                                    : mt(QStringLiteral("tray.tipOff"));
    return {tip, connected, busy};
}

QString traySignature(const TrayStatus& status) {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // The tip and the menu label are translated texts, so a language change alters the signature
    // even when the status stays the same.
    return QStringList{status.tip, flag(status.connected), flag(status.busy), mt(QStringLiteral("tray.open"))}
        .join(QLatin1Char('|'));
}

int closeModeFor(std::optional<bool> closeToTray) {
    // The optional is tested before its value: a stored false means quit, and only a missing value
    // means ask.
    return !closeToTray ? WinShell::kCloseAsk
                        : (*closeToTray ? WinShell::kCloseToTray : WinShell::kCloseQuits);
}

bool updateOnShowDue(const std::optional<QDateTime>& lastShown, const QDateTime& now, Ms minGap) {
    // A gap of exactly minGap is due. If the clock was set back the difference is negative, and
    // nothing is due until now passes lastShown by minGap.
    return !lastShown || std::chrono::milliseconds(lastShown->msecsTo(now)) >= minGap;
}

} // namespace mirvalo
