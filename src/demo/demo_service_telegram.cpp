// Telegram for the demo accounts: linking and unlinking, the one-tap sign-in and the bot's page that
// stands in for the bot itself (its Start button, its /code command).
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

#include <QUuid>

namespace mirvalo {

using namespace demo;

namespace {

// The bot's deep link of a one-tap sign-in carries "login_" and the sign-in's nonce.
const QString kLoginStart = QStringLiteral("login_");

// A random UUID as 32 hex digits, without braces or dashes, so it can be appended to a link as it
// stands.
QString newNonce() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

// A page of the bot: `text` is escaped, `link` (ours, on this service) is shown as one link.
LocalReply botReply(const QString& text, const QString& linkText = {}, const QString& link = {},
                    int status = 200) {
    QString html =
        QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Mirvalo bot (demo)</title></head>"
                       "<body><h1>Mirvalo bot</h1><p>%1</p>")
            .arg(text.toHtmlEscaped());
    // An empty `link` leaves the whole paragraph out, so `linkText` without a link shows nothing.
    if (!link.isEmpty()) {
        // Both values go in through one arg() call: a percent-encoded "%2" inside the link is then
        // not taken for the second placeholder.
        html += QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                    .arg(link.toHtmlEscaped(), linkText.toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>");
    return LocalReply::html(html.toUtf8(), status);
}

} // namespace

// A linking passes through three requests: start stores a nonce under the account's id, the bot's
// page finds the entry by that nonce and confirms it, and the poll collects the result and removes
// the entry.
void DemoService::addTelegramRoutes() {
    accountRoute(
        "POST", QStringLiteral("/api/web/auth/attach-telegram/start"),
        [this](DemoAccount& a, const LocalRequest&) {
            const QString nonce = newNonce();
            // There is one linking per account: a second start overwrites the first, whose link
            // then gets the 404 page and whose poll gets "expired".
            _telegramLinks[a.id] = TelegramLink{nonce, false};
            return ok(QJsonObject{{"deep_link", origin() + QStringLiteral("/telegram/link?nonce=") + nonce},
                                  {"nonce", nonce}});
        });
    // Linked only once the bot's page of this linking was opened, never by waiting.
    accountRoute("POST", QStringLiteral("/api/web/auth/attach-telegram/poll"),
                 [this](DemoAccount& a, const LocalRequest& request) {
                     const auto link = _telegramLinks.constFind(a.id);
                     const QString nonce = requestJson(request).value("nonce").toString();
                     // A nonce that is unknown, replaced or already collected gets the same
                     // answer. The end check comes first because the iterator must not be read
                     // there.
                     if (link == _telegramLinks.cend() || link->nonce != nonce) {
                         return ok(QJsonObject{{"status", "expired"}});
                     }
                     if (!link->confirmed) {
                         return ok(QJsonObject{{"status", "pending"}});
                     }
                     // The result is handed out once: a further poll with this nonce gets
                     // "expired".
                     _telegramLinks.remove(a.id);
                     return ok(QJsonObject{{"status", "ok"}});
                 });
    // Without an e-mail and a password of its own the account would have no way in left.
    accountRoute("POST", QStringLiteral("/api/web/detach-telegram"), [](DemoAccount& a, const LocalRequest&) {
        if (a.telegramOnly()) {
            return refusal("no_other_login", 400);
        }
        a.telegramId.reset();
        a.tgUsername.clear();
        return ok(QJsonObject{{"ok", true}});
    });
    // Stands in for the bot's Start button of a linking.
    server.route("GET", QStringLiteral("/telegram/link"), [this](const LocalRequest& request) {
        const QString nonce = request.query.queryItemValue(QStringLiteral("nonce"));
        // The entries are keyed by account and the page knows just the nonce, hence the search. An
        // empty nonce matches no entry.
        for (auto it = _telegramLinks.begin(); it != _telegramLinks.end(); ++it) {
            if (nonce.isEmpty() || it->nonce != nonce) {
                continue;
            }
            DemoAccount* a = accountById(it.key());
            if (a == nullptr) {
                break;
            }
            it->confirmed = true;
            // An account that already has a Telegram id keeps it and its username; the linking is
            // still confirmed. Otherwise account 7 named "Anna Smith" gets 700300007 and
            // "anna_tg".
            if (!a->telegramId) {
                a->telegramId = 700300000 + a->id;
                a->tgUsername = a->name.isEmpty()
                                    ? QString()
                                    : QStringLiteral("%1_tg").arg(a->name.toLower().split(' ').first());
            }
            return page(QStringLiteral("Telegram linked: go back to the app."));
        }
        return page(QStringLiteral("This link links nothing: start the linking again in the app."), 404);
    });
}

void DemoService::addTelegramSignInRoutes() {
    route("POST", QStringLiteral("/api/web/auth/telegram/start"), [this](const LocalRequest&) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Sign-ins that nobody collected are dropped at the next start. Until then they stay in
        // the hash, so the poll and the bot's page check `expires` themselves.
        _telegramSignIns.removeIf(
            [&now](const QHash<QString, TelegramSignIn>::iterator it) { return it->expires <= now; });
        const QString nonce = newNonce();
        // Keyed by the nonce, as no account is known yet; the empty account id means "not
        // confirmed" and makes the poll answer "pending".
        _telegramSignIns.insert(nonce, TelegramSignIn{std::nullopt, now.addSecs(kCodeTtlSecs)});
        return ok(QJsonObject{{"deep_link", botPage() + QStringLiteral("?start=") + kLoginStart + nonce},
                              {"nonce", nonce}});
    });
    route("POST", QStringLiteral("/api/web/auth/telegram/poll"), [this](const LocalRequest& request) {
        const QString nonce = requestJson(request).value("nonce").toString();
        const auto signIn = _telegramSignIns.constFind(nonce);
        if (signIn == _telegramSignIns.cend() || signIn->expires <= QDateTime::currentDateTimeUtc()) {
            return ok(QJsonObject{{"status", "expired"}});
        }
        if (!signIn->accountId) {
            return ok(QJsonObject{{"status", "pending"}});
        }
        // Copied out first: the removal below makes `signIn` invalid.
        const int accountId = *signIn->accountId;
        // One session per confirmation.
        _telegramSignIns.remove(nonce);
        // The account may have gone since the confirmation. The nonce is spent by then, so the app
        // has to start over.
        if (accountById(accountId) == nullptr) {
            return ok(QJsonObject{{"status", "expired"}});
        }
        return ok(
            QJsonObject{{"status", "ok"},
                        {"token", newSession(accountId, QStringLiteral("Mirvalo for Windows"),
                                             QStringLiteral("windows"), QDateTime::currentDateTimeUtc())}});
    });
    server.route("GET", QStringLiteral("/telegram/bot"),
                 [this](const LocalRequest& request) { return botPageReply(request); });
}

// Chooses by `start`: "code" issues a connection code, "login_" with a nonce confirms that
// sign-in, and anything else, a missing value included, shows the greeting with a link to the
// first.
LocalReply DemoService::botPageReply(const LocalRequest& request) {
    const QString start = request.query.queryItemValue(QStringLiteral("start"));
    if (start == QLatin1String("code")) {
        const DemoAccount& a = telegramUser();
        return botReply(
            QStringLiteral("Your connection code for %1: %2. It works once, for 10 minutes: enter "
                           "it on the \u201cCode\u201d tab of the app.")
                .arg(a.name, issueLoginCode(a.id)));
    }
    if (start.startsWith(kLoginStart)) {
        // What follows the six characters of "login_" is the nonce. The iterator is a mutable one
        // because the account is written through it below.
        const auto signIn = _telegramSignIns.find(start.mid(kLoginStart.size()));
        if (signIn == _telegramSignIns.end() || signIn->expires <= QDateTime::currentDateTimeUtc()) {
            return botReply(
                QStringLiteral("This sign-in has expired: press \u201cContinue with Telegram\u201d "
                               "in the app again."),
                {}, {}, 404);
        }
        // Asked for after the expiry check, since this call may create an account and an expired
        // link should leave none behind.
        const DemoAccount& a = telegramUser();
        // No session is made here: the app's next poll finds the id and trades it for a token.
        signIn->accountId = a.id;
        return botReply(QStringLiteral("Signed in as %1: go back to the app.").arg(a.name));
    }
    return botReply(QStringLiteral("The demo's Mirvalo bot. Send /code for a connection code."),
                    QStringLiteral("/code"), botPage() + QStringLiteral("?start=code"));
}

// Picks the first account that has Telegram as its sole way in, so one that merely linked Telegram
// is passed over. The reference points into `_accounts`: don't keep it across a later append,
// which may move the elements.
DemoAccount& DemoService::telegramUser() {
    for (DemoAccount& a : _accounts) {
        if (a.telegramOnly() && a.telegramId) {
            return a;
        }
    }
    // A Telegram user without an account gets one, as the bot's sign-up does: 14 days free.
    DemoAccount a;
    // Taken first because the e-mail, the Telegram id and the referral code are built from it: id
    // 12 gives 700400012 and "R12".
    a.id = _nextAccountId++;
    a.name = QStringLiteral("Telegram user");
    a.email = QStringLiteral("tg%1@mirvalo.test").arg(a.id);
    a.showEmail = false;
    a.password = QUuid::createUuid().toString(QUuid::Id128);
    a.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.isTrial = true;
    a.expiresAt = QDateTime::currentDateTimeUtc().addDays(14);
    a.deviceLimit = 1;
    a.deviceSlots = 1;
    // The base differs from the one used in linking, so the two ranges stay apart for account ids
    // below 100000.
    a.telegramId = 700400000 + a.id;
    a.referral.code = QStringLiteral("R%1").arg(a.id);
    a.referral.canApply = true;
    _accounts.append(a);
    // The list holds its own copy, so the reference must be to that element and not to the local
    // `a`.
    return _accounts.last();
}

} // namespace mirvalo
