#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace mirvalo {

// One VPN device of a demo account.
struct DemoDevice {
    int id = 0;
    QString deviceId;
    QString platform;
    QString name; // empty: none
    // None: never reported.
    std::optional<QDateTime> lastSeen;
};

// Another sign-in of a demo account (the site, the mini app, a phone).
struct DemoOtherSession {
    QString title;
    QString platform;
    qint64 ageSecs = 0;
};

struct DemoReferral {
    // The statistics request fails for this account.
    bool fails = false;
    int total = 0;
    int active = 0;
    int bonusDays = 0;
    QString code; // empty: none
    // A link exists only with a linked Telegram.
    bool canApply = false;
    bool invitedBy = false;
    // None: the answer leaves "apply_days" out.
    std::optional<int> applyDays = 14;
    // Every code this account enters is refused as too late.
    bool applyTooLate = false;
};

// Parental control on the account's devices: the rules a controlled device receives.
struct DemoParental {
    bool controlled = false;
    QJsonObject schedule;
    QStringList blockHosts;
};

// One account of the demo service. Every field the account screens, the referral card and parental
// control read lives here; the service changes them as the client acts (profile, devices, e-mail,
// Telegram, referral).
struct DemoAccount {
    int id = 0;
    QString email;         // the sign-in address, lower case
    bool showEmail = true; // false: the account has no e-mail of its own (Telegram only)
    QString password;
    QString name;
    QString phone;
    QString uuid;
    bool enabled = true;
    bool isTrial = false;
    bool trialPending = false;
    QDateTime expiresAt;
    QString plan;
    int deviceLimit = 3; // negative: unlimited
    int deviceSlots = 3;
    int speedLimit = 0;
    int tavrinSlots = 0;
    std::optional<qint64> telegramId;
    QString tgUsername;
    QString org;
    bool orgAdmin = false;
    bool vlessLink = true;
    // The service predates device names: renaming answers a 404 page.
    bool renameUnsupported = false;

    QList<DemoDevice> devices;
    QList<DemoOtherSession> otherSessions;
    DemoReferral referral;
    DemoParental parental;

    // Set while a registration waits for its Telegram confirmation; names it in the activation link.
    QString activationNonce;
    bool confirmed = true;

    bool telegramOnly() const { return !showEmail; }
};

// The accounts the demo starts with; `now` anchors their expiries.
QList<DemoAccount> demoAccounts(const QDateTime& now);

// The shared password of every account of the table.
inline const QString kDemoPassword = QStringLiteral("demo-pass-2024");

} // namespace mirvalo
