#pragma once

#include "platform/clock.h"
#include "platform/timing.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace mirvalo {

class Clipboard;
class MirvaloApi;
class RefInvite;
class SessionStore;
class VpnController;

// What the sign-in family of screens works with, made once by the composition root. QML hands it to
// each view model (`services: SignIn`); tests build their own.
class SignInServices : public QObject {
    Q_OBJECT
public:
    // Hands a link to the system (browser or Telegram); false when nothing took it.
    using LinkOpener = std::function<bool(const QString& link)>;

    SignInServices(MirvaloApi& api, VpnController& vpn, RefInvite& refInvite, Clock& clock,
                   const Timing& timing, LinkOpener openLink, QObject* parent = nullptr);

    MirvaloApi& api;
    VpnController& vpn;
    RefInvite& refInvite;
    Clock& clock;
    const Timing& timing;
    SessionStore& session() const;

    // The bot, used where the service gave no link of its own.
    QString botLink = QStringLiteral("https://t.me/Mirvalo_bot");
    // The bot's link that asks it for a connection code.
    QString botCodeLink() const;
    // Where a link the system could not open is copied to; none: such a link is only reported.
    Clipboard* clipboard = nullptr;

    bool open(const QString& link) const;

    // The e-mailed sign-in codes sent in this run: while one lives, its code field stays reachable
    // (the service refuses a new letter within a minute, the old code still signs in).
    void noteEmailCodeSent(const QString& email);
    bool emailCodeLives(const QString& email) const;

private:
    LinkOpener _openLink;
    QHash<QString, QDateTime> _emailCodesSent; // address in lower case → when its code was sent
};

} // namespace mirvalo
