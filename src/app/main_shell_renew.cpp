// Renewal, the plan sheet, Telegram linking and locked servers.
#include "api/mirvalo_api.h"
#include "app/main_shell.h"
#include "app/open_link.h"
#include "i18n/mstrings.h"

#include "platform/signal_wait.h"
#include <QPointer>
#include <QScopeGuard>

namespace mirvalo {

namespace {
// Bounds the wait for the user's confirmation: each poll follows one pause, so the flow lasts at
// least thirty intervals when no final answer comes.
constexpr int kLinkPolls = 30;
}

void MainShell::onRenew() {
    _onRenew();
}

void MainShell::attachTelegram() {
    _attachTelegram();
}

void MainShell::_onRenew() {
    // The organisation check comes first, so its members get the notice whether or not Telegram is
    // linked. Others need a linked Telegram before the plan sheet opens.
    if (_account && _account->isOrg()) {
        _showMessage(mt(QStringLiteral("org.renewByCompany"), {{QStringLiteral("c"), _account->org}}),
                     _d.platform.timing.shellBarLong);
        return;
    }
    if (!_account || !_account->telegramId) {
        Q_EMIT linkTelegramFirstRequested();
        return;
    }
    Q_EMIT planSheetRequested();
}

QList<PlanTile> MainShell::planTiles() const {
    QList<PlanTile> tiles;
    // Built from the same table choosePlan searches, so a tile's plan finds its own payment link.
    for (const PlanRow& row : planTable(_d.paymentLinks)) {
        tiles << _planTile(row, _account);
    }
    return tiles;
}

// False means either an unknown plan or a link the system did not open; in the second case _open
// has already settled the fallback.
bool MainShell::choosePlan(const QString& plan) {
    for (const PlanRow& row : planTable(_d.paymentLinks)) {
        if (row.plan == plan) {
            return _open(row.url);
        }
    }
    return false;
}

QCoro::Task<void> MainShell::_attachTelegram() {
    // One flow at a time: the flag is set before the first wait, so a second tap during the
    // request returns here.
    if (_linking) {
        co_return;
    }
    QPointer<MainShell> self(this);
    _linking = true;
    Q_EMIT linkingChanged();
    // Clears the busy flag however the flow ends, while the shell is there.
    const auto done = qScopeGuard([self] {
        if (self) {
            self->_linking = false;
            Q_EMIT self->linkingChanged();
        }
    });
    const std::optional<TelegramStart> start = co_await _d.api.attachTelegramStart();
    if (!self) {
        co_return;
    }
    if (!start) {
        _showMessage(mt(QStringLiteral("tg.startFailed")), _d.platform.timing.shellBarDefault);
        co_return;
    }
    // A link the system did not take is confirmed only if the user opens it by hand (here or on a
    // phone): with nowhere to copy it to, waiting would only hide the failure.
    if (!_open(start->deepLink) && _unopened.link().isEmpty()) {
        _showMessage(mt(QStringLiteral("tg.startFailed")), _d.platform.timing.shellBarDefault);
        co_return;
    }
    // The offer of this link ends with its wait.
    const auto forget = qScopeGuard([self, link = start->deepLink] {
        // Compared by link, so a different one offered meanwhile, such as a payment page, is not
        // cleared.
        if (self && self->_unopened.link() == link) {
            self->_unopened.clear();
        }
    });
    for (int poll = 0; poll < kLinkPolls; ++poll) {
        // The pause comes before the question, giving the user time to act; the shell is checked
        // after both waits.
        co_await pauseFor(this, _d.platform.timing.telegramLinkPollInterval);
        if (!self) {
            co_return;
        }
        const QString answer = co_await _d.api.attachTelegramPoll(start->nonce);
        if (!self) {
            co_return;
        }
        // The account is reloaded before the message, so the view can already show the linked
        // state. Any answer other than the three handled here just leads to the next poll.
        if (answer == QLatin1String("ok")) {
            co_await _load();
            if (self) {
                _showMessage(mt(QStringLiteral("tg.linked")), _d.platform.timing.shellBarDefault);
            }
            co_return;
        }
        if (answer == QLatin1String("conflict")) {
            _showMessage(mt(QStringLiteral("tg.conflict")), _d.platform.timing.shellBarDefault);
            co_return;
        }
        if (answer == QLatin1String("expired")) {
            _showMessage(mt(QStringLiteral("tg.expired")), _d.platform.timing.shellBarDefault);
            co_return;
        }
    }
}

void MainShell::onLockedServer(int id) {
    // Locked servers come first, so their entry wins if an id is in both lists. An id in neither
    // does nothing.
    const QList<ServerItem> candidates =
        (_account ? _account->lockedServers : QList<ServerItem>()) + _servers;
    for (const ServerItem& s : candidates) {
        if (s.id == id) {
            _onLockedServer(s);
            return;
        }
    }
}

void MainShell::_onLockedServer(const ServerItem& server) {
    // Organisation members get their own text and no upgrade offer, matching _onRenew, which
    // refers them to the company.
    const bool org = isOrg();
    Q_EMIT lockedServerRequested(
        mt(QStringLiteral("servers.lockedTitle"),
           {{QStringLiteral("c"), mCountry(server.name, server.title)}}),
        mt(org ? QStringLiteral("servers.lockedBodyOrg") : QStringLiteral("servers.lockedBody")), !org);
}

} // namespace mirvalo
