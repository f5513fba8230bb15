/*
 * Builds the table of API operations for the tests: an entry joins a name, the HTTP method and
 * path of its request, and a lambda that calls the client with fixed arguments. The lambda blocks
 * until the coroutine finishes and turns the result into a short text, so results of different
 * types can be compared as strings. The table is built on first use and then shared, and the
 * lookup by name walks it in order.
 */
#include "endpoint_ops.h"

#include <QJsonDocument>

namespace mirvalo::test {

// The prefix keeps a message apart from the fixed words: a message that reads "ok" becomes
// "err:ok".
QString errText(const QString& message) {
    return QStringLiteral("err:") + message;
}

QString outcome(const AuthResult& r) {
    // A failure that carries no message still has a distinct text, "err:?".
    return r.ok ? QStringLiteral("ok") : errText(r.error.value_or(QStringLiteral("?")));
}

namespace {

using mirvalo::test::outcome;

// Runs an event loop until the task completes, which lets the table's lambdas be ordinary
// functions that return text. Returning a void expression is legal, so the template also fits a
// task without a result.
template <class T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The prefix separates an empty text from a missing one: the first gives "text:", the second
// "none".
QString text(const std::optional<QString>& v) {
    return v ? QStringLiteral("text:") + *v : QStringLiteral("none");
}

// A count of zero gives "n:0", so it is not mistaken for a missing answer.
QString number(const std::optional<int>& v) {
    return v ? QStringLiteral("n:") + QString::number(*v) : QStringLiteral("none");
}

QString outcome(const RegisterResult& r) {
    // An error decides the text by itself, whatever the two flags say.
    if (r.error) {
        return errText(*r.error);
    }
    // Success without activation and without a link gives "register:1,0,-". The link goes in last
    // because a chained arg call searches the text inserted so far: a link holding "%2F" would
    // lose its "%2" to a later call.
    return QStringLiteral("register:%1,%2,%3")
        .arg(r.ok ? 1 : 0)
        .arg(r.activated ? 1 : 0)
        .arg(r.activateLink.value_or(QStringLiteral("-")));
}

QString outcome(const std::optional<TelegramStart>& s) {
    return s ? QStringLiteral("tg:") + s->deepLink + QLatin1Char(',') + s->nonce : QStringLiteral("none");
}

QString outcome(const std::optional<TavrinCode>& c) {
    return c ? QStringLiteral("code:%1,%2").arg(c->code).arg(c->ttl) : QStringLiteral("none");
}

QString outcome(const std::optional<Account>& a) {
    return a ? QStringLiteral("account:") + QString::number(a->id) : QStringLiteral("none");
}

// The ids keep the order of the list, so a different order is a different outcome. Servers 1 and 5
// give "servers:1,5", and an empty list gives "servers:" because this type has no "none".
QString outcome(const QList<ServerItem>& items) {
    QStringList ids;
    for (const ServerItem& s : items) {
        ids.append(QString::number(s.id));
    }
    return QStringLiteral("servers:") + ids.join(QLatin1Char(','));
}

// Two devices on three slots give "devices:2,3"; which devices they are does not show.
QString outcome(const std::optional<VpnDevices>& d) {
    return d ? QStringLiteral("devices:%1,%2").arg(d->items.size()).arg(d->slotCount)
             : QStringLiteral("none");
}

QString outcome(const std::optional<SessionCounts>& s) {
    return s ? QStringLiteral("sessions:%1,%2").arg(s->others).arg(s->total) : QStringLiteral("none");
}

// Total and code stand for the whole record here; a difference in its other fields leaves this
// text unchanged.
QString outcome(const std::optional<ReferralStats>& r) {
    return r ? QStringLiteral("stats:%1,%2").arg(r->total).arg(r->code.value_or(QStringLiteral("-")))
             : QStringLiteral("none");
}

QString outcome(const RefApplyResult& r) {
    return QStringLiteral("ref:%1,%2").arg(r.ok ? 1 : 0).arg(r.reason);
}

// QJsonObject keeps its keys sorted, so the text does not depend on the order in which the keys
// were sent.
QString outcome(const std::optional<QJsonObject>& o) {
    return o ? QStringLiteral("object:") + QString::fromUtf8(QJsonDocument(*o).toJson(QJsonDocument::Compact))
             : QStringLiteral("none");
}

// No answer and an empty list are different outcomes: "none" against "tavrins:".
QString outcome(const std::optional<QList<TavrinDevice>>& d) {
    if (!d) {
        return QStringLiteral("none");
    }
    QStringList ids;
    for (const TavrinDevice& t : *d) {
        ids.append(t.id);
    }
    return QStringLiteral("tavrins:") + ids.join(QLatin1Char(','));
}

// The bar as separator keeps a comma inside a question from looking like the border between two
// questions. The answers are left out.
QString outcome(const QList<FaqItem>& items) {
    QStringList qs;
    for (const FaqItem& f : items) {
        qs.append(f.q);
    }
    return QStringLiteral("faq:") + qs.join(QLatin1Char('|'));
}

QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Names must be unique: loginCodeGenerate and tavrinGenerateCode share both method and path, so
// the name is what tells them apart, and the lookup returns the first match. Where a path holds an
// argument, as "/tavrin/devices/tv-1" does, it must agree with the one the lambda passes.
QList<EndpointOp> makeOps() {
    using A = MirvaloApi;
    const QByteArray get = "GET";
    const QByteArray post = "POST";
    const QByteArray patch = "PATCH";
    return {
        {"login", post, "/api/web/auth/email",
         [](A& a) { return outcome(wait(a.login("ann@example.org", "pass-w0rd-secret"))); }},
        {"register", post, "/api/web/auth/register",
         [](A& a) { return outcome(wait(a.register_("Ann", "ann@example.org", "pass-w0rd-secret"))); }},
        {"emailCodeSend", post, "/api/web/auth/email-code/send",
         [](A& a) { return outcome(wait(a.emailCodeSend("ann@example.org"))); }},
        {"emailCodeVerify", post, "/api/web/auth/email-code/verify",
         [](A& a) { return outcome(wait(a.emailCodeVerify("ann@example.org", "123456"))); }},
        {"loginByCode", post, "/api/web/auth/code",
         [](A& a) { return outcome(wait(a.loginByCode("K7Q2"))); }},
        {"telegramStart", post, "/api/web/auth/telegram/start",
         [](A& a) { return outcome(wait(a.telegramStart())); }},
        {"telegramPoll", post, "/api/web/auth/telegram/poll",
         [](A& a) { return text(wait(a.telegramPoll("n1"))); }},
        {"resendActivation", post, "/api/web/resend-activation",
         [](A& a) { return text(wait(a.resendActivation())); }},
        {"loginCodeGenerate", post, "/device/generate-code",
         [](A& a) { return outcome(wait(a.loginCodeGenerate())); }},
        {"me", get, "/api/web/me", [](A& a) { return outcome(wait(a.me())); }},
        {"updateProfile", patch, "/api/web/me",
         [](A& a) {
             return outcome(
                 wait(a.updateProfile({QStringLiteral("Ann"), QStringLiteral("new-pass-secret"), {}})));
         }},
        {"emailVerifySend", post, "/api/web/email-verify/send",
         [](A& a) {
             // This result has no outcome overload, so its text is put together here: "send:true"
             // or "send:false" on success, depending on whether a merge is needed.
             const EmailVerifySendResult r = wait(a.emailVerifySend("ann@example.org"));
             return r.ok ? QStringLiteral("send:") + flag(r.needsMerge) : errText(r.error.value_or("?"));
         }},
        {"emailVerifyConfirm", post, "/api/web/email-verify/confirm",
         [](A& a) {
             const EmailVerifyConfirmResult r = wait(a.emailVerifyConfirm("123456"));
             return r.ok ? QStringLiteral("confirm:") + flag(r.merged) : errText(r.error.value_or("?"));
         }},
        {"orgWebLink", post, "/api/web/org/weblink", [](A& a) { return text(wait(a.orgWebLink())); }},
        {"servers", get, "/servers", [](A& a) { return outcome(wait(a.servers(Account{}))); }},
        {"vpnDevices", get, "/api/web/devices", [](A& a) { return outcome(wait(a.vpnDevices())); }},
        {"revokeVpnDevice", post, "/api/web/devices/revoke",
         [](A& a) { return number(wait(a.revokeVpnDevice(12))); }},
        {"renameVpnDevice", post, "/api/web/devices/rename",
         [](A& a) { return outcome(wait(a.renameVpnDevice(12, "Work laptop"))); }},
        {"ackDeviceNotice", post, "/api/web/devices/ack",
         [](A& a) {
             // No result is turned into text, so "done" says no more than that the wait ended
             // without an exception.
             wait(a.ackDeviceNotice("0123456789abcdef"));
             return QStringLiteral("done");
         }},
        {"sessions", get, "/api/web/sessions", [](A& a) { return outcome(wait(a.sessions())); }},
        {"revokeOtherSessions", post, "/api/web/sessions/revoke-others",
         [](A& a) { return number(wait(a.revokeOtherSessions())); }},
        {"referralStats", get, "/api/web/referral-stats",
         [](A& a) { return outcome(wait(a.referralStats())); }},
        {"referralApply", post, "/api/web/referral/apply",
         [](A& a) { return outcome(wait(a.referralApply("AB12"))); }},
        {"attachTelegramStart", post, "/api/web/auth/attach-telegram/start",
         [](A& a) { return outcome(wait(a.attachTelegramStart())); }},
        {"attachTelegramPoll", post, "/api/web/auth/attach-telegram/poll",
         [](A& a) { return wait(a.attachTelegramPoll("n1")); }},
        {"detachTelegram", post, "/api/web/detach-telegram",
         [](A& a) { return outcome(wait(a.detachTelegram())); }},
        {"parentalList", get, "/api/web/parental", [](A& a) { return outcome(wait(a.parentalList())); }},
        {"parentalSelf", get, "/api/web/parental/self", [](A& a) { return outcome(wait(a.parentalSelf())); }},
        {"parentalSet", post, "/api/web/parental/set",
         [](A& a) {
             return outcome(wait(a.parentalSet(12, QJsonObject{{QStringLiteral("enabled"), true}})));
         }},
        {"parentalUnlock", post, "/api/web/parental/unlock",
         [](A& a) { return outcome(wait(a.parentalUnlock("4321"))); }},
        {"tavrinDevices", get, "/tavrin/devices", [](A& a) { return outcome(wait(a.tavrinDevices())); }},
        {"tavrinGenerateCode", post, "/device/generate-code",
         [](A& a) { return outcome(wait(a.tavrinGenerateCode())); }},
        {"tavrinCabinetLink", post, "/tavrin/cabinet-link",
         [](A& a) { return text(wait(a.tavrinCabinetLink("tv-1"))); }},
        {"revokeTavrin", post, "/web/devices/revoke",
         [](A& a) { return outcome(wait(a.revokeTavrin("tv-1"))); }},
        {"renameTavrin", patch, "/tavrin/devices/tv-1",
         [](A& a) { return outcome(wait(a.renameTavrin("tv-1", "Dacha"))); }},
        {"submitSupportTicket", post, "/api/web/support",
         [](A& a) { return flag(wait(a.submitSupportTicket("It drops", QStringLiteral("1.4.0")))); }},
        {"submitDiag", post, "/api/web/diag",
         [](A& a) {
             return flag(wait(a.submitDiag({"line one", "line two"}, "1.4.0")));
         }},
        {"faq", get, "/api/content/faq", [](A& a) { return outcome(wait(a.faq("en"))); }},
    };
}

} // namespace

const QList<EndpointOp>& endpointOps() {
    // The static local is initialised once, on the first call, and lives until the program ends,
    // so references to its entries stay valid for the tests.
    static const QList<EndpointOp> ops = makeOps();
    return ops;
}

const EndpointOp& endpointOp(const QString& name) {
    for (const EndpointOp& op : endpointOps()) {
        if (op.name == name) {
            return op;
        }
    }
    // qFatal ends the program, so a misspelled name stops the run at once and no return value is
    // needed after it.
    qFatal("no operation %s", qPrintable(name));
}

} // namespace mirvalo::test
