/*
 * Keeps one device's parental rules as editable fields until the service takes them. Setting a
 * device fills the fields and puts a copy in _stored, and unsaved() compares the present fields
 * with that copy. A save checks the fields, freezes them in _sent and hands the rules record to a
 * coroutine; on success _sent becomes the new _stored. A shell, or a direct attach, has to supply
 * the service client first, or a save ends with the retry text.
 */
#include "ui/screens/parental_edit_model.h"

#include "api/mirvalo_api.h"
#include "app/main_shell.h"
#include "i18n/mstrings.h"
#include "parental/parental_schedule.h"
#include "platform/clock.h"

#include <QJsonArray>

namespace mirvalo {

ParentalEditModel::ParentalEditModel(QObject* parent)
    : QObject(parent) {
    // editsChanged is the notifier of `unsaved`, so whatever can alter that comparison has to pass
    // through here. The MEMBER properties emit valuesChanged when QML writes them, which covers
    // the fields without a setter.
    for (auto changed : {&ParentalEditModel::valuesChanged, &ParentalEditModel::presetsChanged,
                         &ParentalEditModel::pinChanged, &ParentalEditModel::deviceChanged}) {
        connect(this, changed, this, &ParentalEditModel::editsChanged);
    }
}

void ParentalEditModel::setShell(QObject* shell) {
    if (shell == _shell) {
        return;
    }
    _shell = shell;
    if (auto* main = qobject_cast<MainShell*>(shell)) {
        attach(&main->deps().api, &main->deps().platform.clock);
    } else {
        // A null shell, or an object that is no MainShell, also drops the client and clock of the
        // shell before it.
        attach(nullptr, nullptr);
    }
    Q_EMIT shellChanged();
}

void ParentalEditModel::attach(MirvaloApi* api, const Clock* clock) {
    _api = api;
    _clock = clock;
}

void ParentalEditModel::setDevice(const QVariantMap& device) {
    _device = device;
    _deviceId = device.value(QStringLiteral("id")).toInt();
    _title = device.value(QStringLiteral("title")).toString();
    _platform = device.value(QStringLiteral("platform")).toString();
    // No rules count as empty rules.
    const QJsonObject rules = QJsonObject::fromVariantMap(device.value(QStringLiteral("rules")).toMap());
    // Only a JSON true switches control on; the text "true" or the number 1 reads as off.
    _enabled = rules.value(QStringLiteral("enabled")) == QJsonValue(true);
    const ParentalSchedule schedule = ParentalSchedule::fromJson(rules.value(QStringLiteral("schedule")));
    _wdOn = schedule.weekdays.has_value();
    _weOn = schedule.weekend.has_value();
    // A closed window still needs hours to show when it is switched on: 960 to 1200 is 16:00 to
    // 20:00, and the weekend's 600 to 1260 is 10:00 to 21:00.
    _wdFrom = schedule.weekdays ? schedule.weekdays->from : 960;
    _wdTo = schedule.weekdays ? schedule.weekdays->to : 1200;
    _weFrom = schedule.weekend ? schedule.weekend->from : 600;
    _weTo = schedule.weekend ? schedule.weekend->to : 1260;
    _presets.clear();
    for (const QJsonValue& id : rules.value(QStringLiteral("presets")).toArray()) {
        // Ids are compared as text with those of the preset list, so a numeric 3 has to become
        // "3".
        const QString text = id.isDouble() ? QString::number(id.toDouble()) : id.toString();
        // Duplicates are dropped because togglePreset removes one occurrence; a second one would
        // leave the group selected after it was switched off.
        if (!_presets.contains(text)) {
            _presets.append(text);
        }
    }
    QStringList hosts;
    for (const QJsonValue& host : rules.value(QStringLiteral("hosts")).toArray()) {
        hosts.append(host.toString());
    }
    _sites = hosts.join(QLatin1Char('\n'));
    _hasPin = rules.value(QStringLiteral("has_pin")) == QJsonValue(true);
    _pin.clear();
    _error.clear();
    // Taken after the PIN is cleared and before the signals, so a handler that reads `unsaved`
    // during them finds no difference.
    _stored = values();
    Q_EMIT deviceChanged();
    Q_EMIT valuesChanged();
    Q_EMIT presetsChanged();
    Q_EMIT pinChanged();
    Q_EMIT errorChanged();
}

void ParentalEditModel::setPresetList(const QVariantList& presets) {
    _presetList = presets;
    Q_EMIT presetsChanged();
}

bool ParentalEditModel::appleSoon() const {
    return _platform == QLatin1String("ios") || _platform == QLatin1String("tvos") ||
           _platform == QLatin1String("macos");
}

QVariantList ParentalEditModel::presets() const {
    QVariantList out;
    for (const QVariant& value : _presetList) {
        const QVariantMap preset = value.toMap();
        const QString id = preset.value(QStringLiteral("id")).toString();
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("title"), preset.value(QStringLiteral("title")).toString()},
                               {QStringLiteral("selected"), _presets.contains(id)}});
    }
    return out;
}

void ParentalEditModel::togglePreset(const QString& id) {
    // removeOne returns false when the id was not chosen, and then it is added.
    if (!_presets.removeOne(id)) {
        _presets.append(id);
    }
    Q_EMIT presetsChanged();
}

bool ParentalEditModel::setPin(const QString& pin) {
    // pinChanged goes out although _pin stays the same, so that a bound field showing the long
    // text reads the kept PIN again.
    if (pin.size() > kPinMax) {
        // Cutting a paste short would set a PIN the parent never typed.
        Q_EMIT pinChanged();
        return false;
    }
    if (pin != _pin) {
        _pin = pin;
        Q_EMIT pinChanged();
    }
    return true;
}

QString ParentalEditModel::fmt(int minutes) {
    // Values outside the day go to its nearest minute: 1440 gives 23:59 and -5 gives 00:00.
    return ParentalWindow::fmt(std::clamp(minutes, 0, 24 * 60 - 1));
}

ParentalEditModel::Values ParentalEditModel::values() const {
    return Values{_enabled, _wdOn, _weOn, _wdFrom, _wdTo, _weFrom, _weTo, _presets, _sites, _hasPin, _pin};
}

// _stored is left alone, so values put back this way still count as unsaved where they differ from
// the service's.
void ParentalEditModel::setValues(const Values& v) {
    _enabled = v.enabled;
    _wdOn = v.wdOn;
    _weOn = v.weOn;
    _wdFrom = v.wdFrom;
    _wdTo = v.wdTo;
    _weFrom = v.weFrom;
    _weTo = v.weTo;
    _presets = v.presets;
    _sites = v.sites;
    _hasPin = v.hasPin;
    Q_EMIT valuesChanged();
    Q_EMIT presetsChanged();
    setPin(v.pin);
}

bool ParentalEditModel::unsaved() const {
    // Compared as the service would get them: a window's hours count only while it is on, the
    // order of the chosen groups and how the sites are separated do not count.
    const auto sent = [](Values v) {
        v.presets.sort();
        // Offset 0 on both sides keeps the time zone out of the comparison. With the weekday
        // window off, moving wdFrom from 960 to 900 yields equal records and so no unsaved edit.
        return parentalRules(v, 0);
    };
    return sent(values()) != sent(_stored);
}

void ParentalEditModel::_setError(const QString& error) {
    if (error != _error) {
        _error = error;
        Q_EMIT errorChanged();
    }
}

void ParentalEditModel::save() {
    if (_saving) {
        return;
    }
    const Values v = values();
    if (const QString key = parentalCheck(v); !key.isEmpty()) {
        _setError(mt(key));
        return;
    }
    const QDateTime now = _clock ? _clock->now() : QDateTime::currentDateTime();
    // Set before any signal, so a save() called from a handler returns at once. _sent keeps what
    // this request carries, since the fields stay editable while it runs.
    _saving = true;
    _sent = v;
    Q_EMIT savingChanged();
    _setError(QString());
    // offsetFromUtc gives seconds, the rules want minutes: 10800 at UTC+3 becomes 180.
    _send(parentalRules(v, now.offsetFromUtc() / 60));
}

QCoro::Task<void> ParentalEditModel::_send(QJsonObject rules) {
    // The editor can be destroyed while the request is under way, so no member may be touched
    // after the await until this pointer has been tested.
    QPointer<ParentalEditModel> self(this);
    AuthResult result = AuthResult::err(mt(QStringLiteral("acct.failedRetry")));
    if (_api) {
        const int id = _deviceId;
        result = co_await _api->parentalSet(id, std::move(rules));
        if (!self) {
            co_return;
        }
    }
    if (result.ok) {
        // The PIN has done its work; nothing keeps it.
        _pin.clear();
        _stored = _sent;
        // _pin was just cleared; a PIN left in the stored copy would make `unsaved` true right
        // after a successful save.
        _stored.pin.clear();
        Q_EMIT pinChanged();
        // Saving ends before `saved` is emitted, so its handler finds the editor idle. Nothing is
        // touched after that signal, as the handler may close the editor.
        _saving = false;
        Q_EMIT savingChanged();
        Q_EMIT saved();
        co_return;
    }
    _saving = false;
    Q_EMIT savingChanged();
    _setError(result.error.value_or(mt(QStringLiteral("acct.failedRetry"))));
}

} // namespace mirvalo
