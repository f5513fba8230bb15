/*
 * Bundles references to the objects sign-in works with, which must outlive it, and remembers in
 * memory when a code was last mailed to an address.
 */
#include "ui/signin/signin_services.h"

#include "api/mirvalo_api.h"

#include <QUrl>
#include <QUrlQuery>

namespace mirvalo {

SignInServices::SignInServices(MirvaloApi& api, VpnController& vpn, RefInvite& refInvite, Clock& clock,
                               const Timing& timing, LinkOpener openLink, QObject* parent)
    : QObject(parent)
    , api(api)
    , vpn(vpn)
    , refInvite(refInvite)
    , clock(clock)
    , timing(timing)
    , _openLink(std::move(openLink)) {}

SessionStore& SignInServices::session() const {
    return api.sessionStore();
}

QString SignInServices::botCodeLink() const {
    // Query items already in `botLink` are kept; `start=code` is added after them.
    QUrl url(botLink);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("start"), QStringLiteral("code"));
    url.setQuery(query);
    return url.toString();
}

bool SignInServices::open(const QString& link) const {
    // An empty opener counts as a link nothing took; calling it would throw.
    return _openLink && _openLink(link);
}

void SignInServices::noteEmailCodeSent(const QString& email) {
    // The key must be normalised as in `emailCodeLives()`; a second send overwrites the first
    // one's time.
    _emailCodesSent.insert(email.trimmed().toLower(), clock.now());
}

bool SignInServices::emailCodeLives(const QString& email) const {
    const auto sent = _emailCodesSent.constFind(email.trimmed().toLower());
    if (sent == _emailCodesSent.cend())
        return false;
    const qint64 age = sent->msecsTo(clock.now());
    // A clock set back behind the send time gives a negative age, which counts as no live code, as
    // does an age equal to the lifetime.
    return age >= 0 && age < timing.emailCodeLifetime.count();
}

} // namespace mirvalo
