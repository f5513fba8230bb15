/*
 * Fetches the account's devices and the preset groups and turns them into maps for QML. load()
 * starts a coroutine that waits for the service, then either sets a failure key or replaces both
 * lists at once. Display texts are made when a property is read, so a language change only has to
 * announce the properties again. A failed load leaves the earlier lists in place.
 */
#include "ui/screens/parental_list_model.h"

#include "api/mirvalo_api.h"
#include "app/main_shell.h"
#include "i18n/mstrings.h"

#include <QJsonArray>

namespace mirvalo {

ParentalListModel::ParentalListModel(QObject* parent)
    : QObject(parent) {}

void ParentalListModel::setShell(QObject* shell) {
    if (shell == _shell) {
        return;
    }
    _shell = shell;
    auto* main = qobject_cast<MainShell*>(shell);
    attach(main ? &main->deps().api : nullptr);
    Q_EMIT shellChanged();
}

void ParentalListModel::attach(MirvaloApi* api) {
    _api = api;
}

int ParentalListModel::noticeMs() const {
    // The short bar's time, as the shell's own short notices stay.
    auto* main = qobject_cast<MainShell*>(_shell.data());
    // Without a MainShell the default Timing supplies the duration, so the property has a usable
    // value before a shell is set.
    const Ms shown = main ? main->deps().platform.timing.shellBarShort : Timing().shellBarShort;
    return int(shown.count());
}

QString ParentalListModel::error() const {
    return _errorKey.isEmpty() ? QString() : mt(_errorKey);
}

// _lang takes no part in making the texts; a new value only makes the bindings read items and
// error again, and mt() then translates anew.
void ParentalListModel::setLang(const QString& lang) {
    if (lang != _lang) {
        _lang = lang;
        Q_EMIT langChanged();
        Q_EMIT itemsChanged();
        Q_EMIT errorChanged();
    }
}

QVariantList ParentalListModel::items() const {
    QVariantList out;
    for (const PcItem& item : _items) {
        // Absent rules become an empty map, which looks the same as rules without content;
        // hasRules tells the two apart.
        out.append(
            QVariantMap{{QStringLiteral("id"), item.id},
                        {QStringLiteral("title"), item.displayName()},
                        {QStringLiteral("line"), pcLine(item)},
                        {QStringLiteral("enabled"), item.enabled()},
                        {QStringLiteral("platform"), item.platform.value_or(QString())},
                        {QStringLiteral("rules"), item.rules ? item.rules->toVariantMap() : QVariantMap()},
                        {QStringLiteral("hasRules"), item.rules.has_value()}});
    }
    return out;
}

void ParentalListModel::_setLoading(bool loading) {
    if (loading != _loading) {
        _loading = loading;
        Q_EMIT loadingChanged();
    }
}

void ParentalListModel::load() {
    if (_running) {
        return;
    }
    _load();
}

QCoro::Task<void> ParentalListModel::_load() {
    QPointer<ParentalListModel> self(this);
    // Set before the first signal, so that a handler calling load() cannot start a second request.
    _running = true;
    _setLoading(true);
    if (!_errorKey.isEmpty()) {
        _errorKey.clear();
        Q_EMIT errorChanged();
    }
    std::optional<QJsonObject> answer;
    if (_api) {
        answer = co_await _api->parentalList();
        // The model may be gone when the answer arrives; its members are off limits until this
        // test.
        if (!self) {
            co_return;
        }
    }
    // Cleared ahead of the signals below, so a handler may start a retry straight away.
    _running = false;
    // Without a client or an answer the text asks for a retry. An answer counts as success only
    // with "ok": true; of the refusals, "controlled_device" has its own text and the others share
    // one.
    if (!answer || answer->value(QStringLiteral("ok")) != QJsonValue(true)) {
        if (!answer) {
            _errorKey = QStringLiteral("acct.failedRetry");
        } else if (answer->value(QStringLiteral("error")) ==
                   QJsonValue(QStringLiteral("controlled_device"))) {
            _errorKey = QStringLiteral("pc.errControlled");
        } else {
            _errorKey = QStringLiteral("acct.devRenameUnsupported");
        }
        _setLoading(false);
        Q_EMIT errorChanged();
        co_return;
    }
    _items.clear();
    for (const QJsonValue& value : answer->value(QStringLiteral("items")).toArray()) {
        if (value.isObject()) {
            PcItem item = PcItem::fromJson(value.toObject());
            // The device this program runs on is left out, as the list offers the others.
            if (!item.isMe) {
                _items.append(std::move(item));
            }
        }
    }
    _presets.clear();
    for (const QJsonValue& value : answer->value(QStringLiteral("presets")).toArray()) {
        if (value.isObject()) {
            _presets.append(value.toObject().toVariantMap());
        }
    }
    // Sent once both lists are filled, since presets shares this signal, and before loading ends,
    // so a view does not show the old list as the finished result.
    Q_EMIT itemsChanged();
    _setLoading(false);
}

} // namespace mirvalo
