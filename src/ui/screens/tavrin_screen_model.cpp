/*
 * Runs the household tab as coroutines over the account's API and the local network probe. The
 * public calls check whether an action may start, then hand over to the underscore coroutine that
 * does the work. Each coroutine keeps a QPointer to the model and tests it after awaiting, because
 * the model can be destroyed in the meantime. Round counters drop answers overtaken by a newer
 * load, probe or pairing. Changes go out through _groups.notify(), and the getters build their
 * translated text from the current state whenever they are read.
 */
#include "ui/screens/tavrin_screen_model.h"

#include "api/mirvalo_api.h"
#include "i18n/mstrings.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>

namespace mirvalo {

namespace {

// The label is translated here, so a map already handed out keeps the old language until status()
// is read again.
QVariantMap statusRow(const QString& key, const QString& value, bool mono) {
    return {
        {QStringLiteral("label"), mt(key)}, {QStringLiteral("value"), value}, {QStringLiteral("mono"), mono}};
}

// The device's uptime ("3 d 4 h", "5h 10m") with the units of the language in force; any other
// form as it stands.
QString localUptime(const QString& uptime) {
    // The whole text has to be number-unit pairs: "3 days" fails at "ays" and is returned
    // untouched, where the second pattern alone would pick out "3 d" and lose the rest.
    static const QRegularExpression whole(QStringLiteral(R"(^\s*(\d+\s*[dhms]\s*)+$)"));
    static const QRegularExpression part(QStringLiteral(R"((\d+)\s*([dhms]))"));
    if (!whole.match(uptime).hasMatch()) {
        return uptime;
    }
    QStringList parts;
    for (auto it = part.globalMatch(uptime); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The pattern captures exactly one letter here, so at(0) is in range.
        const QChar unit = m.captured(2).at(0);
        const QString key = unit == QLatin1Char('d')   ? QStringLiteral("tavrin.upDays")
                            : unit == QLatin1Char('h') ? QStringLiteral("tavrin.upHours")
                            : unit == QLatin1Char('m') ? QStringLiteral("tavrin.upMinutes")
                                                       : QStringLiteral("tavrin.upSeconds");
        // Pairs keep their order: "5h 10m" gives the hours text with 5, then the minutes text with
        // 10.
        parts << mt(key, {{QStringLiteral("n"), m.captured(1)}});
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

TavrinScreenModel::TavrinScreenModel(QObject* parent)
    : QObject(parent) {
    // The signals are handed over once here; the methods below then call notify() instead of
    // emitting them one by one.
    _groups.track(&TavrinScreenModel::langChanged, &TavrinScreenModel::findChanged,
                  &TavrinScreenModel::devicesChanged, &TavrinScreenModel::pairingChanged,
                  &TavrinScreenModel::renameChanged);
}

TavrinScreenModel::~TavrinScreenModel() {
    // From the event loop: nothing resumes while this goes.
    _steps->cancelSoon();
    // The sweep has a token of its own, so cancelling _steps does not reach it.
    if (_sweep) {
        _sweep->cancelSoon();
    }
}

void TavrinScreenModel::setServices(HouseholdServices* services) {
    if (services == _services) {
        return;
    }
    _services = services;
    Q_EMIT servicesChanged();
    // The first load runs once per model: a later change of services emits the signal but starts
    // neither the discovery nor the list again.
    if (_services && !_started) {
        _started = true;
        _probe();
        _loadDevices();
    }
}

void TavrinScreenModel::setLang(const QString& lang) {
    if (lang != _lang) {
        // The texts are translated in the getters, so a new language needs no reload, just a
        // notification that makes the view read them again.
        _lang = lang;
        _groups.notify();
    }
}

QString TavrinScreenModel::oneLine(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // The two separators are not in the control category and have to be named. simplified()
        // then trims the ends and collapses runs of blanks, so "a", two line breaks and "b" become
        // "a b".
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    return out.simplified();
}

// ---- what the view shows

QString TavrinScreenModel::searchText() const {
    if (!_searching) {
        return {};
    }
    // _progress is a fraction from the sweep: 0.404 shows as 40. A typed address leaves it at 0
    // and so gets the other text.
    if (_progress > 0) {
        return mt(QStringLiteral("tavrin.scanning"),
                  {{QStringLiteral("pct"), QString::number(qRound(_progress * 100))}});
    }
    return mt(QStringLiteral("tavrin.checkingAddr"));
}

// The error is kept as a key with its placeholders, so it follows a change of language while it is
// on screen.
QString TavrinScreenModel::findError() const {
    return _findError ? mt(_findError->first, _findError->second) : QString();
}

void TavrinScreenModel::setAddr(const QString& addr) {
    if (addr != _addr) {
        _addr = addr;
        _groups.notify();
    }
}

QString TavrinScreenModel::addrHint() const {
    return _services ? _services->probe().config().defaultAddress : QStringLiteral("192.168.9.1");
}

QVariantMap TavrinScreenModel::status() const {
    if (!_found) {
        return {};
    }
    const TavrinInfo& f = *_found;
    QVariantList rows;
    // Values the device did not report get no row; the address row is added outside this helper
    // and is present even when empty.
    const auto add = [&rows](const char* key, const QString& value, bool mono) {
        if (!value.isEmpty()) {
            rows << statusRow(QLatin1String(key), oneLine(value), mono);
        }
    };
    add("tavrin.exit", f.exitIp, true);
    add("tavrin.server", mCountryNamed(f.server), false);
    add("tavrin.version", f.version, true);
    add("tavrin.uptime", localUptime(f.uptime), false);
    add("tavrin.memory", f.mem, false);
    rows << statusRow(QStringLiteral("tavrin.address"), oneLine(f.host), true);
    // With `limited` set, the dot follows `activated` and the line says online whatever vpnUp is.
    // Otherwise both follow vpnUp, so limited = false and vpnUp = true give a green dot and the
    // protecting text.
    return {
        {QStringLiteral("dotGreen"), f.limited ? f.activated : f.vpnUp},
        {QStringLiteral("line"),
         mt(f.vpnUp && !f.limited ? QStringLiteral("tavrin.protecting") : QStringLiteral("tavrin.online"))},
        {QStringLiteral("notActivated"), !f.activated},
        {QStringLiteral("host"), f.host},
        {QStringLiteral("rows"), rows},
    };
}

QString TavrinScreenModel::_ago(const TavrinDevice& device) const {
    // The services' clock comes first, so a replaced clock decides the ages; the system time
    // serves when there are no services.
    const QDateTime now = _services ? _services->clock.now() : QDateTime::currentDateTime();
    const std::optional<Ms> ago = device.lastSeenAgo(now);
    if (!ago) {
        return device.lastSeen.value_or(QString());
    }
    // Integer division rounds down at each step: 119 minutes is 1 hour, and 47 hours is 1 day.
    const qint64 minutes = ago->count() / 60000;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    // Anything under two minutes, a negative interval included, reads as just now, so the minutes
    // text starts at 2.
    if (minutes < 2) {
        return mt(QStringLiteral("tavrin.justNow"));
    }
    if (hours < 1) {
        return mt(QStringLiteral("tavrin.minAgo"), {{QStringLiteral("n"), QString::number(minutes)}});
    }
    if (days >= 1) {
        return mt(QStringLiteral("tavrin.daysAgo"), {{QStringLiteral("n"), QString::number(days)}});
    }
    return mt(QStringLiteral("tavrin.hoursAgo"), {{QStringLiteral("n"), QString::number(hours)}});
}

QVariantList TavrinScreenModel::deviceRows() const {
    QVariantList rows;
    if (!_devices) {
        return rows;
    }
    for (const TavrinDevice& d : *_devices) {
        const QString line = d.online ? mt(QStringLiteral("tavrin.deviceOnline"))
                                      : mt(QStringLiteral("tavrin.deviceOffline"),
                                           {{QStringLiteral("ago"), oneLine(_ago(d))}});
        // Names and addresses pass through oneLine() so that a line break in them cannot split a
        // row. Just the row whose own action runs is busy; a request for a pairing code marks
        // none.
        rows << QVariantMap{
            {QStringLiteral("id"), d.id},
            {QStringLiteral("name"), oneLine(d.name)},
            {QStringLiteral("online"), d.online},
            {QStringLiteral("line"), line},
            {QStringLiteral("exitIp"), oneLine(d.exitIp.value_or(QString()))},
            {QStringLiteral("busy"), _busy == Busy::Device && _busyId == d.id},
        };
    }
    return rows;
}

// With 3 devices and 5 slots the text gets n = 3 and m = 5. Without a loaded account, or with no
// slots given, it shows the plain count; a list not loaded yet counts as 0.
QString TavrinScreenModel::countText() const {
    const QString n = QString::number(_devices ? _devices->size() : 0);
    const int slotCount = _account ? _account->tavrinSlots : 0;
    if (slotCount >= 1) {
        return mt(QStringLiteral("tavrin.slots"),
                  {{QStringLiteral("n"), n}, {QStringLiteral("m"), QString::number(slotCount)}});
    }
    return mt(QStringLiteral("tavrin.count"), {{QStringLiteral("n"), n}});
}

bool TavrinScreenModel::slotsFull() const {
    const int slotCount = _account ? _account->tavrinSlots : 0;
    // No slot limit, or a list not loaded yet, means not full. More devices than slots also counts
    // as full.
    return slotCount >= 1 && _devices && _devices->size() >= slotCount;
}

QString TavrinScreenModel::slotsFullText() const {
    if (!slotsFull()) {
        return {};
    }
    // slotsFull() is true only with an account loaded, so _account can be dereferenced here.
    return mt(QStringLiteral("tavrin.slotsFull"),
              {{QStringLiteral("m"), QString::number(_account->tavrinSlots)}});
}

QString TavrinScreenModel::buyUrl() const {
    return _account ? _account->tavrinBuyUrl : QString();
}

QString TavrinScreenModel::pairingCode() const {
    if (!_pairing) {
        return {};
    }
    const QString& code = _pairing->code;
    // A six-character code is split for reading, "123456" as "123 456"; other lengths are shown
    // whole. copyCode() takes the stored code, without the blank.
    return code.size() == 6 ? code.left(3) + QLatin1Char(' ') + code.right(3) : code;
}

QString TavrinScreenModel::pairingTtl() const {
    if (!_pairing) {
        return {};
    }
    // Dividing by 60.0 keeps the fraction for ceil(), so 61 seconds show as 2 minutes. The value
    // is the one stored with the code and does not count down.
    const int minutes = int(std::ceil(_pairing->ttl / 60.0));
    return mt(QStringLiteral("tavrin.codeTtl"), {{QStringLiteral("min"), QString::number(minutes)}});
}

// Returns a copy, so the result stays valid when a reload replaces the list.
std::optional<TavrinDevice> TavrinScreenModel::deviceById(const QString& id) const {
    if (_devices) {
        for (const TavrinDevice& d : *_devices) {
            if (d.id == id) {
                return d;
            }
        }
    }
    return std::nullopt;
}

// Called with Idle and no id, this also clears _busyId, so the two fields change together before
// the view is told.
void TavrinScreenModel::setBusy(Busy busy, const QString& id) {
    _busy = busy;
    _busyId = id;
    _groups.notify();
}

// ---- the account's Tavrins

void TavrinScreenModel::reload() {
    if (_services) {
        _loadDevices();
    }
}

QCoro::Task<void> TavrinScreenModel::_loadDevices() {
    QPointer<TavrinScreenModel> self(this);
    // reload(), _refreshAll() and the end of a pairing can start loads that overlap; the number
    // tells this one whether it is still the latest.
    const int round = ++_loadRound;
    _loadingDevices = true;
    _devicesFailed = false;
    _groups.notify();
    MirvaloApi& api = _services->api;
    // Both at once.
    auto listTask = api.tavrinDevices();
    auto meTask = api.me();
    const std::optional<QList<TavrinDevice>> list = co_await listTask;
    const std::optional<Account> account = co_await meTask;
    // A later load has the last word.
    if (!self || round != _loadRound) {
        // The flags are left alone here, as _loadingDevices now belongs to the newer load.
        co_return;
    }
    _loadingDevices = false;
    _devicesFailed = !list.has_value();
    // A failed request keeps the list or account shown before. Only the list decides
    // _devicesFailed; a missing account raises no error.
    if (list) {
        _devices = list;
    }
    if (account) {
        _account = account;
    }
    _groups.notify();
}

void TavrinScreenModel::addTavrin() {
    if (_services && _busy == Busy::Idle) {
        _addTavrin();
    }
}

QCoro::Task<void> TavrinScreenModel::_addTavrin() {
    QPointer<TavrinScreenModel> self(this);
    setBusy(Busy::PairingCode);
    const std::optional<TavrinCode> code = co_await _services->api.tavrinGenerateCode();
    if (!self) {
        co_return;
    }
    setBusy(Busy::Idle);
    // A blank code counts as a failure, so the dialog does not open with nothing to type.
    if (!code || code->code.trimmed().isEmpty()) {
        Q_EMIT notice(mt(QStringLiteral("tavrin.codeFailed")));
        co_return;
    }
    // The size of the list at this moment is the baseline _poll() compares with: if 2 were known,
    // a list of 3 means the new device has joined.
    _pairing = Pairing{code->code.trimmed(), code->ttl, _devices ? int(_devices->size()) : 0};
    ++_pairingRound;
    armPoll();
    _groups.notify();
}

// Starts one wait for the next poll. The timer is created on first use and destroyed by
// endPairing(), which is why polling() can go by its existence.
void TavrinScreenModel::armPoll() {
    if (!_pollTimer) {
        _pollTimer = std::make_unique<QTimer>();
        _pollTimer->setSingleShot(true);
        QObject::connect(_pollTimer.get(), &QTimer::timeout, this, [this] { _poll(); });
    }
    _pollTimer->start(_services->timing.householdPollInterval);
}

QCoro::Task<void> TavrinScreenModel::_poll() {
    QPointer<TavrinScreenModel> self(this);
    // Taken before the request: if the dialog is closed, or closed and opened again with a new
    // code, while the request runs, the round differs and the answer is dropped.
    const int round = _pairingRound;
    const std::optional<QList<TavrinDevice>> list = co_await _services->api.tavrinDevices();
    if (!self || !_pairing || round != _pairingRound || !_services) {
        co_return;
    }
    if (list && list->size() > _pairing->knownDevices) {
        // The polled list is shown straight away; endPairing() then reloads, which also brings the
        // account up to date.
        _devices = list;
        endPairing();
        Q_EMIT notice(mt(QStringLiteral("tavrin.added")));
        co_return;
    }
    // The next poll only once this one has answered, failed or not.
    armPoll();
}

void TavrinScreenModel::closePairing() {
    if (_pairing) {
        endPairing();
    }
}

// Shared by a successful poll and a dialog closed by the user. The new round disowns a poll still
// in flight, which dropping the timer cannot stop, and the reload picks up a device that joined
// since the last poll.
void TavrinScreenModel::endPairing() {
    _pairing.reset();
    ++_pairingRound;
    _pollTimer.reset();
    _groups.notify();
    reload();
}

void TavrinScreenModel::copyCode() {
    if (_pairing && _services && _services->copy) {
        _services->copy(_pairing->code);
        Q_EMIT notice(mt(QStringLiteral("tavrin.codeCopied")));
    }
}

void TavrinScreenModel::openRemoteCabinet(const QString& id) {
    if (_services && _busy == Busy::Idle && deviceById(id)) {
        _openRemoteCabinet(id);
    }
}

// The id is taken by value because a reference could dangle once the coroutine suspends and the
// caller returns.
QCoro::Task<void> TavrinScreenModel::_openRemoteCabinet(QString id) {
    QPointer<TavrinScreenModel> self(this);
    setBusy(Busy::Device, id);
    const std::optional<QString> link = co_await _services->api.tavrinCabinetLink(id);
    if (!self) {
        co_return;
    }
    setBusy(Busy::Idle);
    // open() is tried only when a link arrived; a missing link and one that would not open give
    // the same notice.
    if (!link || !_services->open(*link)) {
        Q_EMIT notice(mt(QStringLiteral("tavrin.cabinetLinkFailed")));
    }
}

// Changes nothing itself: it sends the translated question, and the removal starts with
// confirmDelete().
void TavrinScreenModel::askDelete(const QString& id) {
    const std::optional<TavrinDevice> device = deviceById(id);
    if (!device || _busy != Busy::Idle) {
        return;
    }
    Q_EMIT deleteRequested(
        id, mt(QStringLiteral("tavrin.deleteTitle")),
        mt(QStringLiteral("tavrin.deleteBody"), {{QStringLiteral("name"), oneLine(device->name)}}));
}

void TavrinScreenModel::confirmDelete(const QString& id) {
    // Checked again because the list or the busy state may have changed while the dialog was open.
    if (_services && _busy == Busy::Idle && deviceById(id)) {
        _delete(id);
    }
}

QCoro::Task<void> TavrinScreenModel::_delete(QString id) {
    QPointer<TavrinScreenModel> self(this);
    setBusy(Busy::Device, id);
    const AuthResult result = co_await _services->api.revokeTavrin(id);
    if (!self) {
        co_return;
    }
    setBusy(Busy::Idle);
    if (result.ok) {
        Q_EMIT notice(mt(QStringLiteral("tavrin.deleted")));
        // The row is not taken out here; it goes when the reloaded list arrives.
        reload();
        co_return;
    }
    Q_EMIT notice(result.error.value_or(mt(QStringLiteral("acct.failedRetry"))));
}

void TavrinScreenModel::startRename(const QString& id) {
    const std::optional<TavrinDevice> device = deviceById(id);
    // One rename at a time, and not on the device whose cabinet link or removal is running; other
    // devices can still be renamed meanwhile.
    if (!device || _rename || (_busy == Busy::Device && _busyId == id)) {
        return;
    }
    _rename = Rename{id, device->name, {}, false};
    _groups.notify();
}

void TavrinScreenModel::renameEdited() {
    if (_rename && !_rename->error.isEmpty()) {
        _rename->error.clear();
        _groups.notify();
    }
}

void TavrinScreenModel::saveRename(const QString& text) {
    if (_services && _rename && !_rename->saving) {
        _saveRename(text);
    }
}

QCoro::Task<void> TavrinScreenModel::_saveRename(QString text) {
    QPointer<TavrinScreenModel> self(this);
    _rename->saving = true;
    _rename->error.clear();
    _groups.notify();
    // Copied before the wait, since _rename may be gone or belong to another device when the
    // answer comes.
    const QString id = _rename->id;
    const AuthResult result = co_await _services->api.renameTavrin(id, text);
    if (!self || !_rename || _rename->id != id) {
        co_return;
    }
    if (result.ok) {
        _rename.reset();
        _groups.notify();
        reload();
        co_return;
    }
    // After a failure the dialog stays open with the error, and clearing `saving` lets the user
    // try again or close it.
    _rename->saving = false;
    _rename->error = result.error.value_or(mt(QStringLiteral("acct.failedRetry")));
    _groups.notify();
}

void TavrinScreenModel::closeRename() {
    // A successful save has already reset _rename, so a close that follows it does nothing and
    // does not load the list twice.
    if (_rename && !_rename->saving) {
        _rename.reset();
        _groups.notify();
        reload();
    }
}

void TavrinScreenModel::buy() {
    if (_services && !buyUrl().isEmpty()) {
        _services->open(buyUrl());
    }
}

void TavrinScreenModel::write() {
    if (!_services) {
        return;
    }
    QUrl url(_services->supportChat);
    // Starting from the link's own query keeps any parameters it already has; the full encoding
    // turns the Cyrillic text into percent escapes.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("text"), QStringLiteral("Таврин"));
    url.setQuery(query);
    _services->open(url.toString(QUrl::FullyEncoded));
}

// ---- this network

void TavrinScreenModel::probe() {
    if (_services && !_checking) {
        _probe();
    }
}

QCoro::Task<void> TavrinScreenModel::_probe() {
    QPointer<TavrinScreenModel> self(this);
    // probe() refuses to start a second discovery, but _refreshAll() calls this directly, so two
    // can overlap and only the latest may store its result and clear _checking.
    const int round = ++_probeRound;
    _checking = true;
    _groups.notify();
    // The local copy keeps the token alive for the look-up even if the model goes first.
    const std::shared_ptr<CancelToken> steps = _steps;
    std::optional<TavrinInfo> found = co_await _services->probe().discover(steps);
    if (!self || round != _probeRound) {
        co_return;
    }
    _found = std::move(found);
    _checking = false;
    _groups.notify();
}

void TavrinScreenModel::scan() {
    if (_services && !_searching) {
        _scan();
    }
}

QCoro::Task<void> TavrinScreenModel::_scan() {
    QPointer<TavrinScreenModel> self(this);
    _searching = true;
    _progress = 0;
    _findError.reset();
    const std::shared_ptr<CancelToken> sweep = CancelToken::make();
    _sweep = sweep;
    _groups.notify();
    // Progress that arrives after the sweep has ended is ignored, so it cannot alter _progress
    // during a later address check.
    const auto onProgress = [self](double fraction) {
        if (self && self->_sweep) {
            self->_progress = fraction;
            self->_groups.notify();
        }
    };
    std::optional<TavrinInfo> found = co_await _services->probe().scanSubnet(onProgress, sweep);
    if (!self) {
        co_return;
    }
    _searching = false;
    _sweep.reset();
    // A cancelled sweep leaves the Tavrin found earlier and shows no error. One that ran to its
    // end replaces it, even with nothing.
    if (!sweep->cancelled()) {
        _found = std::move(found);
        if (!_found) {
            _findError = {QStringLiteral("tavrin.scanFailed"), {}};
        }
    }
    _groups.notify();
}

void TavrinScreenModel::cancelScan() {
    // The sweep ends inside cancel() and lets go of its token.
    if (const std::shared_ptr<CancelToken> sweep = _sweep) {
        sweep->cancel();
    }
}

void TavrinScreenModel::checkManual() {
    if (_services && !_searching && !_addr.trimmed().isEmpty()) {
        _checkManual();
    }
}

QCoro::Task<void> TavrinScreenModel::_checkManual() {
    QPointer<TavrinScreenModel> self(this);
    // A copy, as the user may edit the field during the check; the error below then names the
    // address that was really tried.
    const QString address = _addr.trimmed();
    // Shares _searching with the sweep, so the two exclude each other. _sweep stays null, so the
    // view offers no cancelling.
    _searching = true;
    _progress = 0;
    _findError.reset();
    _groups.notify();
    const std::shared_ptr<CancelToken> steps = _steps;
    std::optional<TavrinInfo> found = co_await _services->probe().at(address, steps);
    if (!self) {
        co_return;
    }
    _searching = false;
    _found = std::move(found);
    if (!_found) {
        _findError = {QStringLiteral("tavrin.addrFailed"), {{QStringLiteral("host"), oneLine(address)}}};
    }
    _groups.notify();
}

void TavrinScreenModel::openLocalCabinet() {
    if (_services && _found) {
        _services->openDevicePage(_services->probe().url(_found->host, QStringLiteral("/")));
    }
}

void TavrinScreenModel::refreshAll() {
    if (_services && !_refreshing) {
        _refreshAll();
    }
}

QCoro::Task<void> TavrinScreenModel::_refreshAll() {
    QPointer<TavrinScreenModel> self(this);
    _refreshing = true;
    _groups.notify();
    // Both tasks are started before either is awaited, so they run side by side and _refreshing
    // lasts until the slower one ends.
    auto probeTask = _probe();
    auto listTask = _loadDevices();
    co_await probeTask;
    co_await listTask;
    if (!self) {
        co_return;
    }
    _refreshing = false;
    _groups.notify();
}

} // namespace mirvalo
