/*
 * Builds what the account screen shows from the shell's account and from the session and device
 * lists it loads itself, and carries out the actions started there. Actions that revoke something
 * first ask through `_askConfirm`, then run a coroutine that sets a busy flag, awaits the server,
 * clears the flag and reloads the list. Text edits go through one dialog at a time, whose submit
 * functions sit at the top as free coroutines. Changed state is announced through `_notify`, and
 * dialogs through `dialogsChanged`. After a `co_await` on the server or the shell, members are
 * touched once a guarded pointer shows that the model still exists. Parental control narrows much
 * of this: revoking and renaming are refused, and logging out needs the PIN.
 */
#include "ui/screens/account_screen_model.h"

#include "api/account.h"
#include "api/api_values.h"
#include "api/mirvalo_api.h"
#include "app/main_shell.h"
#include "app/open_link.h"
#include "auth/device_id.h"
#include "auth/device_notice.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"
#include "ui/screens/account_rules.h"
#include "ui/screens/account_services.h"
#include "ui/screens/account_shell.h"
#include "ui/screens/edit_text_model.h"
#include "ui/screens/email_change_model.h"

#include <QDebug>

namespace mirvalo {

namespace {

QString text(const char* key, const MtParams& params = {}) {
    return mt(QLatin1String(key), params);
}

QString failedRetry() {
    return text("acct.failedRetry");
}

// The submits of the edit dialogs: plain coroutines over a guarded client, so that no lambda
// coroutine holds captures.
QCoro::Task<std::optional<QString>> updateProfile(QPointer<MirvaloApi> api,
                                                  MirvaloApi::ProfileUpdate update) {
    // The client can be gone by the time the dialog submits, since the dialog's lambda holds just
    // a guarded pointer. The user then gets the general retry text. In these submits an empty
    // optional means success and a string is the error to show.
    if (!api) {
        co_return failedRetry();
    }
    QCoro::Task<AuthResult> call = api->updateProfile(std::move(update));
    const AuthResult result = co_await call;
    // A refusal without a text of its own still has to yield a string, because an empty optional
    // would be taken as saved.
    co_return result.ok ? std::nullopt : std::optional(result.error.value_or(failedRetry()));
}

QCoro::Task<std::optional<QString>> submitDeviceName(QPointer<MirvaloApi> api, int id, QString label) {
    if (!api) {
        co_return failedRetry();
    }
    QCoro::Task<AuthResult> call = api->renameVpnDevice(id, std::move(label));
    const AuthResult result = co_await call;
    co_return result.ok ? std::nullopt : std::optional(result.error.value_or(failedRetry()));
}

QCoro::Task<std::optional<QString>> unlockParental(QPointer<MirvaloApi> api, QString pin) {
    if (!api) {
        co_return failedRetry();
    }
    QCoro::Task<AuthResult> call = api->parentalUnlock(std::move(pin));
    const AuthResult result = co_await call;
    co_return result.ok ? std::nullopt : std::optional(result.error.value_or(failedRetry()));
}

QCoro::Task<EmailVerifySendResult> sendEmailCode(QPointer<MirvaloApi> api, QString email) {
    if (!api) {
        // The email steps return result structs instead of an optional error, so a missing client
        // is reported as a result with both flags false and the retry text.
        co_return EmailVerifySendResult{false, false, failedRetry()};
    }
    QCoro::Task<EmailVerifySendResult> call = api->emailVerifySend(std::move(email));
    co_return co_await call;
}

QCoro::Task<EmailVerifyConfirmResult> confirmEmailCode(QPointer<MirvaloApi> api, QString code) {
    if (!api) {
        co_return EmailVerifyConfirmResult{false, false, failedRetry()};
    }
    QCoro::Task<EmailVerifyConfirmResult> call = api->emailVerifyConfirm(std::move(code));
    co_return co_await call;
}

// Card names and their entrance delays (ms) before the referral card and after it (from b).
constexpr std::pair<const char*, int> kLeadDelays[] = {
    {"subscription", 45}, {"profile", 90}, {"telegram", 135}, {"connection", 180}, {"referral", 225}};
constexpr std::pair<const char*, int> kTrailDelays[] = {
    {"sessions", 45},  {"devices", 90},   {"parental", 135}, {"loginCode", 180}, {"theme", 225},
    {"switches", 270}, {"language", 315}, {"about", 360},    {"logout", 405}};

} // namespace

AccountScreenModel::AccountScreenModel(QObject* parent)
    : AccountCardModel(parent) {
    _groups.track(&AccountScreenModel::frameChanged, &AccountScreenModel::subscriptionChanged,
                  &AccountScreenModel::profileChanged, &AccountScreenModel::sessionsChanged,
                  &AccountScreenModel::devicesChanged);
}

AccountScreenModel::~AccountScreenModel() = default;

void AccountScreenModel::_followShell(AccountShell& shell) {
    // One loop serves these signals because their pointers have the same type. A signal with other
    // parameters would not fit the list and needs its own connect.
    for (auto signal : {&AccountShell::accountChanged, &AccountShell::loadingChanged,
                        &AccountShell::loadErrorChanged, &AccountShell::serverChanged}) {
        connect(&shell, signal, this, &AccountScreenModel::_notify);
    }
}

void AccountScreenModel::_followServices(AccountServices& services) {
    connect(&services.d.parental, &ParentalController::changed, this, &AccountScreenModel::_notify);
}

void AccountScreenModel::setDetaching(bool detaching) {
    // Setting the same value again announces nothing. While the flag is on, `editProfile` opens no
    // dialog.
    if (detaching != _detaching) {
        _detaching = detaching;
        _notify();
    }
}

void AccountScreenModel::setReferralShown(bool shown) {
    if (shown != _referralShown) {
        _referralShown = shown;
        _notify();
    }
}

void AccountScreenModel::_load() {
    // Neither load waits for the other. Each stores its own result and notifies, so the two cards
    // can fill in either order.
    _loadSessions();
    _loadDevices();
}

bool AccountScreenModel::parentalOn() const {
    // Without services this reads as off, so callers that need the server check `_services`
    // separately.
    return _services && _services->d.parental.enabled();
}

AccountScreenModel::Phase AccountScreenModel::phase() const {
    // An account already held wins over loading and errors, so a failed reload leaves the cards in
    // place and `staleText` carries the message. Without an account, either the shell's loading or
    // this model's own refresh counts as loading.
    if (_account()) {
        return Phase::Cards;
    }
    return (_shell && _shell->loading()) || _refreshing ? Phase::Loading : Phase::Failed;
}

QString AccountScreenModel::barLine() const {
    // The first usable value wins: the name, then the email, then the loading text, then a dash.
    // An empty name or email counts as missing.
    const std::optional<Account>& a = _account();
    if (a && !a->name.isEmpty()) {
        return a->name;
    }
    if (a && a->email && !a->email->isEmpty()) {
        return *a->email;
    }
    if (_shell && _shell->loading()) {
        return text("acct.loading");
    }
    return QStringLiteral("—");
}

QString AccountScreenModel::errorText() const {
    const std::optional<QString> error = _shell ? _shell->loadError() : std::nullopt;
    // The failure view needs some text, so a missing or empty error falls back to the general one.
    return error && !error->isEmpty() ? *error : text("shell.accountLoadFailed");
}

QString AccountScreenModel::staleText() const {
    // Without an account the failure is told by `errorText`, so this stays empty and the message
    // is not shown twice.
    if (!_account() || !_shell) {
        return {};
    }
    return _shell->loadError().value_or(QString());
}

QVariantMap AccountScreenModel::delays() const {
    QVariantMap map;
    for (const auto& [name, ms] : kLeadDelays) {
        map.insert(QLatin1String(name), ms);
    }
    // The later cards start counting from the last lead card on screen. With the referral card,
    // sessions enter at 225 + 45 = 270 ms and logout at 630; without it they move up one step to
    // 225 and 585, leaving no gap.
    const int base = _referralShown ? 225 : 180;
    for (const auto& [name, ms] : kTrailDelays) {
        map.insert(QLatin1String(name), base + ms);
    }
    return map;
}

bool AccountScreenModel::twoColumns(qreal width, qreal height) {
    // The height is checked first because a view not laid out yet can have none, and the division
    // needs it. A 1000 by 1000 view gives 1.0 and two columns; 800 by 1000 gives 0.8 and one.
    return height > 0 && width / height > 0.9;
}

QVariantMap AccountScreenModel::subscription() const {
    const std::optional<Account>& account = _account();
    if (!account || !_services) {
        return {};
    }
    const Account& a = *account;
    // A trial still pending counts as inactive even on an enabled account, which turns the pill
    // amber and leaves out the days left.
    const bool active = a.enabled && !a.trialPending;
    QVariantMap s{{QStringLiteral("headline"), text(active ? "acct.active" : "acct.inactive")},
                  {QStringLiteral("active"), active},
                  {QStringLiteral("trial"), a.isTrial}};
    const std::optional<QString> label = a.planLabel();
    // The plan line is left out for a trial or when there is no label, so the view must cope with
    // the key being absent.
    if (label && !a.isTrial) {
        s.insert(QStringLiteral("planLine"), a.isOrg()
                                                 ? text("acct.orgLine", {{QStringLiteral("p"), *label}})
                                                 : text("acct.planLine", {{QStringLiteral("p"), *label}}));
    }
    s.insert(QStringLiteral("pill"),
             active ? text("acct.untilDate", {{QStringLiteral("date"), shownDate(a.expiresAt)}})
                    : text("acct.pillNone"));
    s.insert(QStringLiteral("pillRole"), active ? QStringLiteral("green") : QStringLiteral("amber"));
    // The role turns at a week: 8 days left are mint, 7 are amber. At 0 or below, an account that
    // is still active reads as expiring today, also in amber.
    if (const std::optional<int> days = a.daysLeft(_services->d.clock.now()); active && days) {
        s.insert(QStringLiteral("left"), *days > 0
                                             ? text("acct.leftDays", {{QStringLiteral("d"), mDays(*days)}})
                                             : text("acct.expiresToday"));
        s.insert(QStringLiteral("leftRole"), *days > 7 ? QStringLiteral("mint") : QStringLiteral("amber"));
    }
    // The order matters: an organisation's administrator gets the company button, and an account
    // outside any organisation gets renewal. A plain member of an organisation matches neither
    // branch and gets no action keys.
    if (a.orgAdmin) {
        s.insert(QStringLiteral("action"), QStringLiteral("company"));
        s.insert(QStringLiteral("actionText"), text("org.open"));
    } else if (!a.isOrg()) {
        s.insert(QStringLiteral("action"), QStringLiteral("renew"));
        s.insert(QStringLiteral("actionText"), text("acct.renew"));
    }
    return s;
}

QVariantList AccountScreenModel::profileRows() const {
    const std::optional<Account>& account = _account();
    if (!account) {
        return {};
    }
    const Account& a = *account;
    // The keys given here are the strings `editProfile` compares against, so a renamed key would
    // make its row do nothing when tapped.
    const auto row = [](const char* key, const QString& label, const QString& value) {
        return QVariantMap{{QStringLiteral("key"), QLatin1String(key)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("value"), value}};
    };
    const QString email = a.email.value_or(QString());
    const QString phone = a.phone.value_or(QString());
    return {row("name", text("acct.name"), a.name.isEmpty() ? QStringLiteral("—") : a.name),
            row("email", text("acct.email"), email.isEmpty() ? text("acct.notSetF") : email),
            row("phone", text("acct.phone"), phone.isEmpty() ? text("acct.notSetM") : phone),
            row("password", text("auth.password"), QStringLiteral("••••••••"))};
}

// Sessions.

QCoro::Task<void> AccountScreenModel::_loadSessions() {
    if (!_services) {
        co_return;
    }
    // The model can be destroyed while the request is under way. The guarded pointer lives in the
    // coroutine's frame, so it can still be tested afterwards, when `this` may no longer be valid.
    QPointer<AccountScreenModel> self(this);
    QPointer<MirvaloApi> api(&_services->d.api);
    const std::optional<SessionCounts> counts = co_await api->sessions();
    if (!self) {
        co_return;
    }
    // A failed load keeps what was there ("Loading…" on the first one).
    if (counts) {
        _sessions = counts;
        _notify();
    }
}

QString AccountScreenModel::sessionsLine() const {
    if (!_sessions) {
        return text("acct.loading");
    }
    return _sessions->others > 0 ? mOtherSignIns(_sessions->others) : text("acct.loggedOnlyHere");
}

bool AccountScreenModel::canRevokeOthers() const {
    // Counts not loaded yet give false, as do zero other sign-ins, so the action appears once
    // there is something to end.
    return _sessions && _sessions->others > 0 && !parentalOn();
}

void AccountScreenModel::revokeOthers() {
    if (_revokingOthers || !canRevokeOthers()) {
        return;
    }
    QPointer<AccountScreenModel> self(this);
    _askConfirm(text("acct.logoutOthersTitle"), text("acct.logoutOthersBody"), text("acct.exitAction"),
                [self] {
                    // The answer can come long after the question, so the closure holds a guarded
                    // pointer and not `this`.
                    if (self) {
                        self->_revokeOthersNow();
                    }
                });
}

QCoro::Task<void> AccountScreenModel::_revokeOthersNow() {
    // The busy flag is tested again because time has passed since `revokeOthers` looked at it, and
    // the services may be gone as well.
    if (_revokingOthers || !_services) {
        co_return;
    }
    QPointer<AccountScreenModel> self(this);
    _revokingOthers = true;
    _notify();
    const std::optional<int> revoked = co_await _services->d.api.revokeOtherSessions();
    if (!self) {
        co_return;
    }
    // The flag is cleared before the result is examined, so a failed request also leaves the
    // action usable again.
    _revokingOthers = false;
    _notify();
    if (!revoked) {
        _notice(failedRetry());
        co_return;
    }
    // Zero is a success too: the other sign-ins had already ended. The sessions are then loaded
    // again, so that `sessionsLine` and `canRevokeOthers` follow the server's count.
    _notice(*revoked > 0 ? text("acct.revokedN", {{QStringLiteral("n"), QString::number(*revoked)}})
                         : text("acct.noOthers"));
    co_await _loadSessions();
}

// Devices.

QCoro::Task<void> AccountScreenModel::_loadDevices() {
    if (!_services) {
        co_return;
    }
    QPointer<AccountScreenModel> self(this);
    QPointer<MirvaloApi> api(&_services->d.api);
    // The id is read before the wait, while the client is known to be there, and is stored even if
    // the list fails to load. It is what marks this device's row in `_deviceRow`.
    const QString myId = api->deviceId().get();
    const std::optional<VpnDevices> list = co_await api->vpnDevices();
    if (!self) {
        co_return;
    }
    _myDeviceId = myId;
    // A failed load keeps the earlier list; on the first load the headline goes on saying that it
    // is loading.
    if (!list) {
        _notify();
        co_return;
    }
    _devices = list;
    _notify();
    // The list just loaded is handed over along with the client. The callback can run later, so it
    // checks both the model and its shell before showing anything.
    _services->d.deviceNotice.check(
        QPointer<QObject>(this), api,
        [self](const QString& message, Ms duration) {
            if (self && self->_shell) {
                self->_shell->showNotice(message, duration);
            }
        },
        list);
}

QVariantMap AccountScreenModel::_deviceRow(const VpnDevice& d) const {
    // An empty own id must match nothing, otherwise a device with an empty id would be marked as
    // this one.
    const bool me = _myDeviceId && !_myDeviceId->isEmpty() && d.deviceId == *_myDeviceId;
    const bool parental = parentalOn();
    const QString platform = platformName(d.platform);
    const QString seen = seenText(d.lastSeen, _services ? _services->d.clock.now() : QDateTime());
    QString title;
    QString subtitle;
    // A named device carries the rest in its subtitle: this-device mark, platform and last seen,
    // joined by dots. An unnamed one uses the mark or the platform as its title, so this device
    // without a name does not show its platform.
    if (d.name) {
        title = *d.name;
        QStringList parts;
        if (me) {
            parts << text("acct.thisDevice");
        }
        parts << platform << seen;
        subtitle = parts.join(QStringLiteral(" · "));
    } else {
        title = me ? text("acct.thisDevice") : platform;
        subtitle = seen;
    }
    // One revocation runs at a time. Its own row changes the button text, while the buttons of all
    // rows are disabled and renaming stops until it ends.
    const bool unlinking = _revokingDevice && _revokingId == d.id;
    return {{QStringLiteral("id"), d.id},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("isMe"), me},
            {QStringLiteral("pencil"), !parental},
            {QStringLiteral("renamable"), !parental && !_revokingDevice},
            {QStringLiteral("revocable"), !parental},
            {QStringLiteral("revokeText"), text(unlinking ? "acct.revoking" : "acct.revoke")},
            {QStringLiteral("revokeEnabled"), !_revokingDevice}};
}

QVariantList AccountScreenModel::deviceRows() const {
    QVariantList rows;
    if (_devices) {
        for (const VpnDevice& d : _devices->items) {
            rows << _deviceRow(d);
        }
    }
    return rows;
}

QString AccountScreenModel::devicesHeadline() const {
    if (!_devices) {
        return text("acct.loading");
    }
    const QString n = QString::number(_devices->items.size());
    // With unlimited slots the slot count is left out of the text; otherwise 2 devices on 5 slots
    // pass n = 2 and slots = 5.
    return _devices->unlimited
               ? text("acct.devUnlimited", {{QStringLiteral("n"), n}})
               : text("acct.devUsed", {{QStringLiteral("n"), n},
                                       {QStringLiteral("slots"), QString::number(_devices->slotCount)}});
}

QString AccountScreenModel::devicesNote() const {
    if (!_devices) {
        return {};
    }
    if (_devices->unlimited) {
        return text("acct.devNoteUnlimited");
    }
    // The number in this note is the slots allowed, not the devices in use. One slot or fewer
    // takes the singular note below.
    if (_devices->slotCount > 1) {
        return text("acct.devNoteMany", {{QStringLiteral("n"), QString::number(_devices->slotCount)}});
    }
    return text("acct.devNoteOne");
}

const VpnDevice* AccountScreenModel::_device(int id) const {
    if (_devices) {
        for (const VpnDevice& d : _devices->items) {
            if (d.id == id) {
                // The pointer leads into `_devices` and dies when `_loadDevices` replaces the
                // list, so it must not be kept across a wait or in a closure.
                return &d;
            }
        }
    }
    return nullptr;
}

void AccountScreenModel::revokeDevice(int id) {
    const VpnDevice* device = _device(id);
    if (_revokingDevice || device == nullptr || parentalOn()) {
        return;
    }
    const bool me = _myDeviceId && device->deviceId == *_myDeviceId;
    QPointer<AccountScreenModel> self(this);
    // The closure takes the id and not `device`, because the list may be reloaded while the
    // question is open. The body text differs for this device, as the user is about to unlink the
    // one in hand.
    _askConfirm(text("acct.revokeDeviceTitle"), text(me ? "acct.revokeDeviceMe" : "acct.revokeDeviceOther"),
                text("acct.revoke"), [self, id] {
                    if (self) {
                        self->_revokeDeviceNow(id);
                    }
                });
}

QCoro::Task<void> AccountScreenModel::_revokeDeviceNow(int id) {
    if (_revokingDevice || !_services) {
        co_return;
    }
    QPointer<AccountScreenModel> self(this);
    _revokingDevice = true;
    // The id is set before notifying, so that the row rebuilt by that signal already shows the
    // revoking text.
    _revokingId = id;
    _notify();
    const std::optional<int> revoked = co_await _services->d.api.revokeVpnDevice(id);
    if (!self) {
        co_return;
    }
    _revokingDevice = false;
    _revokingId = 0;
    _notify();
    if (!revoked) {
        _notice(failedRetry());
        co_return;
    }
    // Zero means that the server had nothing left to unlink. This is told as already done, and the
    // list is reloaded in both cases.
    _notice(text(*revoked > 0 ? "acct.deviceRevoked" : "acct.deviceAlready"));
    co_await _loadDevices();
}

void AccountScreenModel::renameDevice(int id) {
    const VpnDevice* device = _device(id);
    if (device == nullptr || _revokingDevice || parentalOn() || !_services) {
        return;
    }
    EditTextModel::Options o;
    o.title = text("acct.devRename");
    o.hint = text("acct.devRenameHint");
    o.initial = device->name.value_or(QString());
    o.note = text("acct.devRenameNote");
    // An empty name may be submitted here, unlike in the profile's name dialog, which leaves this
    // option at its default.
    o.allowEmpty = true;
    QPointer<MirvaloApi> api(&_services->d.api);
    auto model = std::make_unique<EditTextModel>(
        o, [api, id](QString value) { return submitDeviceName(api, id, value); });
    QPointer<AccountScreenModel> self(this);
    // The list is reloaded however the dialog closes; the saved flag is ignored.
    _openEdit(std::move(model), [self](bool) {
        if (self) {
            self->_loadDevices();
        }
    });
}

// Confirmations and dialogs.

void AccountScreenModel::_askConfirm(const QString& title, const QString& body, const QString& action,
                                     std::function<void()> run) {
    // One question at a time: a second tap while one is open starts nothing.
    if (_edit != nullptr || _emailEdit != nullptr) {
        return;
    }
    AccountCardModel::_askConfirm({{QStringLiteral("title"), title},
                                   {QStringLiteral("text"), body},
                                   {QStringLiteral("action"), action}},
                                  std::move(run));
}

void AccountScreenModel::_openEdit(std::unique_ptr<EditTextModel> model,
                                   std::function<void(bool)> afterClose) {
    // A refused model is destroyed with its `unique_ptr` on return, and its callback never runs.
    if (_confirmOpen() || _edit != nullptr || _emailEdit != nullptr) {
        return;
    }
    // Ownership passes from the `unique_ptr` to the Qt parent, so the dialog goes with this model
    // if it is never closed.
    _edit = model.release();
    _edit->setParent(this);
    _editAfterClose = std::move(afterClose);
    connect(_edit, &EditTextModel::closed, this, &AccountScreenModel::_afterEditClosed);
    Q_EMIT dialogsChanged();
}

void AccountScreenModel::_afterEditClosed(bool saved) {
    EditTextModel* closed = _edit;
    // The members are cleared before the signal and the callback, so that views see no dialog and
    // the callback may open the next one without being refused by `_openEdit`.
    _edit = nullptr;
    const std::function<void(bool)> after = std::move(_editAfterClose);
    // A moved-from `std::function` has an unspecified content, so it is emptied explicitly.
    _editAfterClose = {};
    Q_EMIT dialogsChanged();
    // The dialog is still emitting `closed` at this point, so deleting it directly would destroy
    // the sender under its own signal.
    if (closed != nullptr) {
        closed->deleteLater();
    }
    if (after) {
        after(saved);
    }
}

void AccountScreenModel::editProfile(const QString& row) {
    const std::optional<Account>& account = _account();
    if (!account || _detaching || !_services) {
        return;
    }
    QPointer<AccountScreenModel> self(this);
    // The account is reloaded after a cancel as well as after a save.
    const auto reload = [self](bool) {
        if (self && self->_shell) {
            self->_shell->reload();
        }
    };
    QPointer<MirvaloApi> api(&_services->d.api);
    if (row == QLatin1String("email")) {
        // The email dialog is a different type and does not pass through `_openEdit`, so the rule
        // of one dialog at a time is repeated here.
        if (_confirmOpen() || _edit != nullptr || _emailEdit != nullptr) {
            return;
        }
        _emailEdit = new EmailChangeModel(
            account->email.value_or(QString()), [api](QString email) { return sendEmailCode(api, email); },
            [api](QString code) { return confirmEmailCode(api, code); }, this);
        // This mirrors `_afterEditClosed`: clear, announce, delete later, then act. An empty
        // result shows no notice, yet the account is still reloaded.
        connect(_emailEdit, &EmailChangeModel::closed, this, [this](const QString& result) {
            EmailChangeModel* closed = _emailEdit;
            _emailEdit = nullptr;
            Q_EMIT dialogsChanged();
            if (closed != nullptr) {
                closed->deleteLater();
            }
            if (!result.isEmpty()) {
                _notice(result);
            }
            if (_shell) {
                _shell->reload();
            }
        });
        Q_EMIT dialogsChanged();
        return;
    }
    EditTextModel::Options o;
    EditTextModel::Submit submit;
    if (row == QLatin1String("name")) {
        o.title = text("acct.name");
        o.hint = text("acct.nameHint");
        o.initial = account->name;
        submit = [api](QString value) { return updateProfile(api, {value, std::nullopt, std::nullopt}); };
    } else if (row == QLatin1String("phone")) {
        o.title = text("acct.phone");
        o.hint = QStringLiteral("+7 900 000-00-00");
        o.initial = account->phone.value_or(QString());
        o.keyboard = EditTextModel::Phone;
        o.note = text("acct.phoneNote");
        o.allowEmpty = true;
        submit = [api](QString value) { return updateProfile(api, {std::nullopt, std::nullopt, value}); };
    } else if (row == QLatin1String("password")) {
        o.title = text("acct.newPassword");
        o.hint = text("auth.passHint");
        o.obscure = true;
        // Seven characters are refused and eight pass. The refusal repeats the hint, so the rule
        // reads the same in both places.
        o.validate = [](const QString& value) -> std::optional<QString> {
            return value.size() < 8 ? std::optional(mt(QStringLiteral("auth.passHint"))) : std::nullopt;
        };
        submit = [api](QString value) { return updateProfile(api, {std::nullopt, value, std::nullopt}); };
    } else {
        return;
    }
    _openEdit(std::make_unique<EditTextModel>(o, std::move(submit)), reload);
}

void AccountScreenModel::logout() {
    if (!_shell) {
        return;
    }
    // Without parental control the shell logs out at once. With it, the PIN goes to the server
    // first and the logout waits for the dialog's answer.
    if (!parentalOn() || !_services) {
        _shell->logout();
        return;
    }
    EditTextModel::Options o;
    o.title = text("pc.pinTitle");
    o.hint = text("pc.pinHint");
    o.obscure = true;
    o.keyboard = EditTextModel::Number;
    o.maxLength = 8;
    o.note = text("pc.pinLogoutNote");
    o.actionKey = QStringLiteral("acct.exitAction");
    o.busyKey = QStringLiteral("acct.loggingOut");
    QPointer<MirvaloApi> api(&_services->d.api);
    QPointer<AccountScreenModel> self(this);
    _openEdit(std::make_unique<EditTextModel>(o, [api](QString pin) { return unlockParental(api, pin); }),
              [self](bool accepted) {
                  // Closing the dialog without an accepted PIN must leave the user signed in, so
                  // unlike the other dialogs this one looks at the flag.
                  if (self && self->_shell && accepted) {
                      self->_shell->logout();
                  }
              });
}

// Renewal and the company.

void AccountScreenModel::renew() {
    if (_shell) {
        _shell->renew();
    }
}

void AccountScreenModel::openCompany() {
    if (!_openingCompany) {
        _openCompany();
    }
}

QCoro::Task<void> AccountScreenModel::_openCompany() {
    if (_openingCompany || !_services) {
        co_return;
    }
    QPointer<AccountScreenModel> self(this);
    _openingCompany = true;
    _notify();
    const std::optional<QString> link = co_await _services->d.api.orgWebLink();
    if (!self) {
        co_return;
    }
    _openingCompany = false;
    _notify();
    // A missing link and a link that could not be opened end in the same notice, as the user can
    // do no more about one than the other.
    if (!link || !openExternal(*link, _services->d.links)) {
        _notice(text("org.openFail"));
    }
}

void AccountScreenModel::refresh() {
    if (!_refreshing) {
        _refresh();
    }
}

QCoro::Task<void> AccountScreenModel::_refresh() {
    if (!_shell) {
        co_return;
    }
    QPointer<AccountScreenModel> self(this);
    // Setting this before the reload makes `phase` report loading when no account is held, so a
    // retry replaces the failure view at once.
    _refreshing = true;
    _notify();
    co_await _shell->reload();
    // The shell's reload may outlast the model, so the flag is cleared only if the model is still
    // there.
    if (!self) {
        co_return;
    }
    _refreshing = false;
    _notify();
}

} // namespace mirvalo
