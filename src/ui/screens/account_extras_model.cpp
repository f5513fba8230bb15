/*
 * Builds the maps, rows and lines that the account view shows from the shell's account, the
 * referral stats and the stored settings, and carries out the actions on them. Changes reach the
 * view through _notify(), called after state is altered here or signalled by the shell, the
 * parental controller or the language controller. Network and autostart work runs in coroutines
 * that hold a guarded pointer to the model and look at it after a wait, since the screen may have
 * closed meanwhile. The detach question and the invite dialog exclude each other.
 */
#include "ui/screens/account_extras_model.h"

#include "api/account.h"
#include "api/mirvalo_api.h"
#include "auth/ref_invite.h"
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "platform/clipboard.h"
#include "platform/key_value_store.h"
#include "ui/screens/account_rules.h"
#include "ui/screens/account_services.h"
#include "ui/screens/edit_text_model.h"

#include <QDebug>

namespace mirvalo {

namespace {

// Stands in for the applyDays of the referral stats while those are not loaded.
constexpr int kDefaultApplyDays = 14;

QString text(const char* key, const MtParams& params = {}) {
    return mt(QLatin1String(key), params);
}

// The invite dialog's submit: a plain coroutine over a guarded client (no lambda coroutine).
QCoro::Task<std::optional<QString>> applyCode(QPointer<MirvaloApi> api, QString code, QString days,
                                              std::shared_ptr<bool> accepted) {
    // The client may be gone by the time a code is submitted, hence the guarded pointer. A
    // returned text means failure; no value means success.
    if (!api) {
        co_return text("ref.network");
    }
    QCoro::Task<RefApplyResult> call = api->referralApply(std::move(code));
    const RefApplyResult result = co_await call;
    // The flag is shared with the handler of the dialog's closing, which learns from it that the
    // code was taken.
    if (result.ok) {
        *accepted = true;
        co_return std::nullopt;
    }
    co_return refReasonText(result.reason, days);
}

} // namespace

AccountExtrasModel::AccountExtrasModel(QObject* parent)
    : AccountCardModel(parent) {
    // These signals are raised by _notify(), so a setter that changes a shown value must call it
    // or the view keeps the old one.
    _groups.track(&AccountExtrasModel::telegramChanged, &AccountExtrasModel::connectionChanged,
                  &AccountExtrasModel::referralChanged, &AccountExtrasModel::parentalChanged,
                  &AccountExtrasModel::switchesChanged);
}

AccountExtrasModel::~AccountExtrasModel() = default;

void AccountExtrasModel::_followShell(AccountShell& shell) {
    connect(&shell, &AccountShell::accountChanged, this, &AccountExtrasModel::_onAccountChanged);
    connect(&shell, &AccountShell::serverChanged, this, &AccountExtrasModel::_notify);
    const std::optional<Account>& a = shell.account();
    // The starting id is remembered so that the first accountChanged with the same id does not
    // load the referral stats again.
    _telegramId = a ? a->telegramId : std::nullopt;
}

void AccountExtrasModel::_followServices(AccountServices& services) {
    connect(&services.d.parental, &ParentalController::changed, this, &AccountExtrasModel::_notify);
    connect(&services.d.lang, &LangController::changed, this, &AccountExtrasModel::_notify);
}

// Neither task is awaited: each goes on by itself and notifies when its own data is in, so a slow
// referral answer does not hold back the switches.
void AccountExtrasModel::_load() {
    _loadRef();
    _loadAutostart();
}

void AccountExtrasModel::_onAccountChanged() {
    const std::optional<Account>& a = _account();
    const std::optional<qint64> id = a ? a->telegramId : std::nullopt;
    _notify();
    // Linking or unlinking Telegram changes the referral link and bonuses.
    if (a && id != _telegramId && _started()) {
        _telegramId = id;
        _loadRef();
    }
}

// Telegram.

QVariantMap AccountExtrasModel::telegram() const {
    const std::optional<Account>& a = _account();
    if (!a) {
        return {};
    }
    // An account without a Telegram id gets the reason to link one; a linked account without a
    // username gets a general line instead of "@name".
    if (!a->telegramId) {
        return {{QStringLiteral("linked"), false}, {QStringLiteral("line"), text("acct.tgWhy")}};
    }
    const QString user = a->tgUsername.value_or(QString());
    return {{QStringLiteral("linked"), true},
            {QStringLiteral("line"), user.isEmpty() ? text("acct.tgLinked") : QStringLiteral("@") + user}};
}

void AccountExtrasModel::attachTelegram() {
    if (_shell) {
        _shell->attachTelegram();
    }
}

void AccountExtrasModel::confirmDetach() {
    const std::optional<Account>& a = _account();
    // Only one dialog may be open, and there must be a link to remove. _askConfirm would refuse a
    // second question by itself, but it knows nothing of the invite dialog.
    if (_detaching || _confirmOpen() || _edit != nullptr || !a || !a->telegramId) {
        return;
    }
    QPointer<AccountExtrasModel> self(this);
    _askConfirm({{QStringLiteral("title"), text("acct.detachTgTitle")},
                 {QStringLiteral("text"), text("acct.detachTgBody")},
                 {QStringLiteral("action"), text("acct.revoke")},
                 {QStringLiteral("danger"), true}},
                [self] {
                    if (self) {
                        self->_detach();
                    }
                });
}

QCoro::Task<void> AccountExtrasModel::_detach() {
    // Checked again because time passes between the question and its answer, in which the services
    // may have gone.
    if (_detaching || !_services) {
        co_return;
    }
    QPointer<AccountExtrasModel> self(this);
    _detaching = true;
    _notify();
    // Nothing of the model may be touched after this wait until self has been checked. _detaching
    // stays set during it, so confirmDetach opens no second question.
    const AuthResult result = co_await _services->d.api.detachTelegram();
    if (!self) {
        co_return;
    }
    _detaching = false;
    _notify();
    if (!result.ok) {
        // The link stays; nothing to reload.
        _notice(result.error && !result.error->isEmpty() ? *result.error : text("acct.detachFailed"));
        co_return;
    }
    _notice(text("acct.tgDetached"));
    // The account still held by the shell has the old Telegram id; the reload fetches the new
    // state.
    if (_shell) {
        _shell->reload();
    }
}

// The connection card.

QVariantList AccountExtrasModel::connectionRows() const {
    const std::optional<Account>& account = _account();
    if (!account || !_shell) {
        return {};
    }
    const Account& a = *account;
    const auto row = [](const char* key, const QString& label, const QString& value, bool copyable = false) {
        return QVariantMap{{QStringLiteral("key"), QLatin1String(key)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("copyable"), copyable}};
    };
    const ServerItem server = _shell->server();
    // A deviceSlots below 1 falls back to deviceLimit: slots 0 and limit 3 show "3", slots 5 and
    // limit 3 show "5".
    const QString limit = a.unlimited ? text("acct.unlimited")
                                      : QString::number(a.deviceSlots >= 1 ? a.deviceSlots : a.deviceLimit);
    // A speedLimit of 0 means no limit; 100 shows as "100" followed by the unit.
    const QString speed = a.speedLimit != 0
                              ? QString::number(a.speedLimit) + QLatin1Char(' ') + text("home.mbps")
                              : text("acct.unlimited");
    // The key row's copyable flag comes from the same _copyValue that copy() uses, so the row
    // offers copying exactly when there is something to copy.
    QVariantList rows{row("server", text("acct.currentServer"),
                          server.flag + QLatin1Char(' ') + mCountry(server.name, server.title)),
                      row("deviceLimit", text("acct.deviceLimit"), limit),
                      row("speed", text("acct.speed"), speed),
                      row("subKey", text("acct.subKey"), keyShown(a.uuid),
                          _copyValue(QStringLiteral("subKey")).has_value())};
    // The row shows a fixed placeholder, not the link itself; copy() fetches the real value from
    // the account.
    if (a.vlessLink && !a.vlessLink->isEmpty()) {
        rows << row("vlessLink", text("acct.vlessLink"), QStringLiteral("vless://…"), true);
    }
    rows << row("accountId", text("acct.accountId"), QString::number(a.id));
    return rows;
}

// Copying.

std::optional<QString> AccountExtrasModel::_copyValue(const QString& what) const {
    const std::optional<Account>& a = _account();
    if (what == QLatin1String("subKey")) {
        // A key shorter than kShownKeyLength is treated as absent, so it cannot be copied.
        if (a && a->uuid && a->uuid->size() >= kShownKeyLength) {
            return a->uuid;
        }
        return std::nullopt;
    }
    if (what == QLatin1String("vlessLink")) {
        return a && a->vlessLink && !a->vlessLink->isEmpty() ? a->vlessLink : std::nullopt;
    }
    if (!_ref) {
        return std::nullopt;
    }
    if (what == QLatin1String("refLink")) {
        return _ref->referralLink;
    }
    if (what == QLatin1String("refCode")) {
        return _ref->code;
    }
    // An invite needs a code; a missing link only leaves its place in the text blank.
    if (what == QLatin1String("invite") && _ref->code) {
        return text("acct.inviteText", {{QStringLiteral("code"), *_ref->code},
                                        {QStringLiteral("link"), _ref->referralLink.value_or(QString())}});
    }
    return std::nullopt;
}

void AccountExtrasModel::copy(const QString& what) {
    const std::optional<QString> value = _copyValue(what);
    if (!value) {
        return;
    }
    // The last word serves both links, vlessLink and refLink.
    const char* word = what == QLatin1String("subKey")    ? "acct.keyWord"
                       : what == QLatin1String("refCode") ? "acct.codeWord"
                       : what == QLatin1String("invite")  ? "acct.inviteWord"
                                                          : "acct.linkWord";
    _copy(*value, text(word));
}

void AccountExtrasModel::_copy(const QString& value, const QString& word) {
    if (!_services) {
        return;
    }
    // The key and the links go to the clipboard only, never to a log.
    _services->d.clipboard.setText(value);
    _notice(text("acct.copied", {{QStringLiteral("what"), word}}));
}

// Invitations.

QCoro::Task<void> AccountExtrasModel::_loadRef() {
    if (!_services) {
        co_return;
    }
    QPointer<AccountExtrasModel> self(this);
    // Also awaited by _afterInvite, so the task ends only once the answer is stored and announced.
    const std::optional<ReferralStats> stats = co_await _services->d.api.referralStats();
    if (!self) {
        co_return;
    }
    // An answer without a value replaces the earlier stats too; referral() then returns an empty
    // map.
    _ref = stats;
    _notify();
}

QVariantMap AccountExtrasModel::referral() const {
    if (!_ref) {
        return {};
    }
    const ReferralStats& r = *_ref;
    // The link itself stays out of the map: "link" only says whether there is one, and
    // copy("refLink") delivers it.
    return {{QStringLiteral("total"), r.total},
            {QStringLiteral("active"), r.active},
            {QStringLiteral("bonus"), mDays(r.bonusDays)},
            {QStringLiteral("code"), r.code.value_or(QString())},
            {QStringLiteral("link"), r.referralLink.has_value() && !r.referralLink->isEmpty()},
            {QStringLiteral("canApply"), r.canApply},
            {QStringLiteral("invitedBy"), r.invitedBy}};
}

void AccountExtrasModel::applyInviteCode() {
    if (!_services || _edit != nullptr || _confirmOpen()) {
        return;
    }
    // Fixed when the dialog opens, so the note and a later refusal name the same number of days
    // even if the stats reload in between.
    const QString days = QString::number(_ref ? _ref->applyDays : kDefaultApplyDays);
    EditTextModel::Options o;
    o.title = text("acct.refApplyTitle");
    o.hint = text("acct.refApplyHint");
    o.note = text("acct.refApplyNote", {{QStringLiteral("days"), days}});
    QPointer<MirvaloApi> api(&_services->d.api);
    // Shared ownership keeps the flag alive for both the submit function and the closing handler,
    // whichever goes last.
    auto accepted = std::make_shared<bool>(false);
    _edit = new EditTextModel(
        o, [api, days, accepted](QString code) { return applyCode(api, code, days, accepted); }, this);
    connect(_edit, &EditTextModel::closed, this, [this, accepted](bool) {
        // _edit is cleared before dialogsChanged, so listeners already see no dialog. The object
        // is still emitting its own signal here, so it must be freed with deleteLater, not delete.
        EditTextModel* closed = _edit;
        _edit = nullptr;
        Q_EMIT dialogsChanged();
        if (closed != nullptr) {
            closed->deleteLater();
        }
        _afterInvite(*accepted);
    });
    Q_EMIT dialogsChanged();
}

QCoro::Task<void> AccountExtrasModel::_afterInvite(bool accepted) {
    QPointer<AccountExtrasModel> self(this);
    // Like every edit dialog, closing it reloads the account.
    if (_shell) {
        _shell->reload();
    }
    // The notice waits for the fresh stats, so the figures are already updated when it appears.
    // The model may have gone during the wait, hence the check that follows.
    co_await _loadRef();
    if (self && accepted) {
        _notice(text("acct.refApplied"));
    }
}

// Parental control.

bool AccountExtrasModel::parentalOn() const {
    return _services && _services->d.parental.enabled();
}

QStringList AccountExtrasModel::childLines() const {
    if (!parentalOn()) {
        return {};
    }
    const ParentalController& p = _services->d.parental;
    QStringList lines{text("pc.weekdays") + QStringLiteral(": ") + parentalWindowText(p.schedule().weekdays),
                      text("pc.weekend") + QStringLiteral(": ") + parentalWindowText(p.schedule().weekend)};
    // With no blocked hosts the list has just the two time windows; with 4 a third line gives that
    // number.
    if (!p.blockHosts().isEmpty()) {
        lines << text("pc.childBlocked", {{QStringLiteral("n"), QString::number(p.blockHosts().size())}});
    }
    return lines;
}

// The Windows switches.

QCoro::Task<void> AccountExtrasModel::_loadAutostart() {
    if (!_services) {
        co_return;
    }
    QPointer<AccountExtrasModel> self(this);
    // Stays without a value where autostart is not available, and setAutostart then refuses every
    // change.
    std::optional<bool> enabled;
    const AutostartCalls calls = _services->d.autostart;
    if (calls.available()) {
        QCoro::Task<bool> read = calls.isEnabled();
        enabled = co_await read;
        if (!self) {
            co_return;
        }
    }
    // The stored switches are read after the autostart answer, so all four values reach the view
    // in one notification. A setting never stored counts as off for autoconnect and close to tray.
    KeyValueStore& settings = _services->d.settings;
    _autostart = enabled;
    _autoconnect = settings.boolean(kAutoconnectKey).value_or(false);
    _closeToTray = settings.boolean(kCloseToTrayKey).value_or(false);
    _connectionNotices = ConnectionNotices::enabled(settings);
    _notify();
}

void AccountExtrasModel::setAutostart(bool on) {
    // Without a value the state is not loaded or not supported. While a change runs, further ones
    // are dropped, not queued.
    if (!_autostart || _autostartBusy || !_services || !_services->d.autostart.available()) {
        return;
    }
    _setAutostart(on);
}

QCoro::Task<void> AccountExtrasModel::_setAutostart(bool on) {
    QPointer<AccountExtrasModel> self(this);
    // Copies: the calls outlive this screen if it goes while they run.
    const AutostartCalls calls = _services->d.autostart;
    // The wanted state is shown at once, before the system has answered; the read below corrects
    // it if needed.
    _autostart = on;
    _autostartBusy = true;
    _notify();
    QCoro::Task<bool> change = on ? calls.enable() : calls.disable();
    const bool done = co_await change;
    if (!self) {
        co_return;
    }
    // The real state is read back instead of relying on the result: if enabling fails and the
    // system still reports off, the switch returns to off and the notice follows. The busy flag is
    // held until this read ends.
    QCoro::Task<bool> read = calls.isEnabled();
    const bool now = co_await read;
    if (!self) {
        co_return;
    }
    _autostart = now;
    _autostartBusy = false;
    _notify();
    if (!done) {
        _notice(text("autostart.fail"));
    }
}

void AccountExtrasModel::setAutoconnect(bool on) {
    if (!_services) {
        return;
    }
    _autoconnect = on;
    _notify();
    // A failed write leaves the shown value for this run.
    if (!_services->d.settings.setBoolean(kAutoconnectKey, on)) {
        qWarning() << "account: connect on launch was not stored";
    }
}

void AccountExtrasModel::setConnectionNotices(bool on) {
    if (!_services) {
        return;
    }
    // Shown first and stored afterwards, so a failed write is only logged and the switch does not
    // jump back.
    _connectionNotices = on;
    _notify();
    if (!_services->d.settings.setBoolean(kConnectionNoticesKey, on)) {
        qWarning() << "account: connection notifications were not stored";
    }
}

void AccountExtrasModel::setCloseToTray(bool on) {
    if (!_services) {
        return;
    }
    _closeToTray = on;
    _notify();
    if (!_services->d.settings.setBoolean(kCloseToTrayKey, on)) {
        qWarning() << "account: minimise to tray was not stored";
    }
    // Applies the choice to the running program, whether or not the write succeeded. The callback
    // is optional: 1 is passed for on, 2 for off.
    if (_services->d.setCloseMode) {
        _services->d.setCloseMode(on ? 1 : 2);
    }
}

// Language.

QString AccountExtrasModel::language() const {
    // Without services the name is "system", so the view has a valid choice to mark.
    return _services ? _services->d.lang.langName() : QStringLiteral("system");
}

void AccountExtrasModel::setLanguage(const QString& name) {
    // Names that mLangFromName does not recognise are ignored. Nothing is notified here: the
    // controller's changed signal is connected to _notify().
    if (_services && mLangFromName(name)) {
        _services->d.lang.setLangName(name);
    }
}

} // namespace mirvalo
