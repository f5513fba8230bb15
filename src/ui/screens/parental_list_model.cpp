/*
 * Fetches the controlled devices and the presets and turns them into rows for the view. load
 * starts the coroutine _load unless one is running; PcItem::fromJson reads each device, and items
 * builds titles and status lines at every read. The error is likewise kept as a text key, so
 * setLang only has to signal for the texts to follow the language. A failed fetch leaves the
 * earlier list in place.
 */
#include "ui/screens/parental_list_model.h"

#include "api/mirvalo_api.h"
#include "app/main_shell.h"
#include "i18n/mstrings.h"
#include "parental/parental_schedule.h"

#include <QJsonArray>
#include <climits>
#include <cmath>

namespace mirvalo {

namespace {

// A blank string counts as absent, like a value of another type; other text is returned as
// received, with its outer spaces.
std::optional<QString> optText(const QJsonValue& value) {
    if (!value.isString() || value.toString().trimmed().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

// Takes a number or a numeric string: "12" gives 12 and "abc" gives 0. Clamping comes before the
// cast, since converting a double outside the range of int is undefined; 3e9 becomes INT_MAX.
int intOf(const QJsonValue& value) {
    const double d = value.isString() ? value.toString().toDouble() : value.toDouble();
    return std::isfinite(d) ? int(std::clamp(d, double(INT_MIN), double(INT_MAX))) : 0;
}

} // namespace

// A device without a rules record counts as off, as does one whose value is anything but a JSON
// true.
bool PcItem::enabled() const {
    return rules && rules->value(QStringLiteral("enabled")) == QJsonValue(true);
}

QString PcItem::displayName() const {
    return name ? *name : ParentalListModel::pcPlatformName(platform);
}

PcItem PcItem::fromJson(const QJsonObject& json) {
    PcItem item;
    item.id = intOf(json.value(QStringLiteral("id")));
    item.name = optText(json.value(QStringLiteral("name")));
    item.platform = optText(json.value(QStringLiteral("platform")));
    item.isMe = json.value(QStringLiteral("is_me")) == QJsonValue(true);
    const QJsonValue rules = json.value(QStringLiteral("rules"));
    // A missing record stays distinct from an empty one; items() passes the difference on as
    // hasRules.
    if (rules.isObject()) {
        item.rules = rules.toObject();
    }
    return item;
}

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

QString ParentalListModel::error() const {
    return _errorKey.isEmpty() ? QString() : mt(_errorKey);
}

void ParentalListModel::setLang(const QString& lang) {
    if (lang != _lang) {
        _lang = lang;
        Q_EMIT langChanged();
        Q_EMIT itemsChanged();
        Q_EMIT errorChanged();
    }
}

// A missing platform becomes an empty string and ends at the last line, together with unknown
// ones.
QString ParentalListModel::pcPlatformName(const std::optional<QString>& platform) {
    const QString p = platform.value_or(QString());
    if (p == QLatin1String("android")) {
        return QStringLiteral("Android");
    }
    if (p == QLatin1String("ios")) {
        return mt(QStringLiteral("acct.platformIos"));
    }
    if (p == QLatin1String("windows")) {
        return QStringLiteral("Windows");
    }
    if (p == QLatin1String("macos")) {
        return QStringLiteral("Mac");
    }
    if (p == QLatin1String("tvos")) {
        return QStringLiteral("Apple TV");
    }
    return mt(QStringLiteral("acct.platformOther"));
}

QString ParentalListModel::_status(const PcItem& item) {
    if (!item.enabled()) {
        return mt(QStringLiteral("pc.off"));
    }
    QStringList parts{mt(QStringLiteral("pc.on"))};
    // enabled() has just shown that the rules are present, so the optional may be dereferenced.
    const QJsonObject& rules = *item.rules;
    if (ParentalSchedule::fromJson(rules.value(QStringLiteral("schedule"))).hasWindow()) {
        parts << mt(QStringLiteral("pc.bySchedule"));
    }
    // Groups and sites are added up: 2 presets and 3 hosts give n = 5. A sum of 0 leaves the part
    // out.
    const qsizetype blocked = rules.value(QStringLiteral("presets")).toArray().size() +
                              rules.value(QStringLiteral("hosts")).toArray().size();
    if (blocked > 0) {
        parts << mt(QStringLiteral("pc.blockedN"), {{QStringLiteral("n"), QString::number(blocked)}});
    }
    return parts.join(QStringLiteral(" · "));
}

QString ParentalListModel::_line(const PcItem& item) {
    const QString status = _status(item);
    // A device without a name already has its platform as the title, so the line does not repeat
    // it.
    return item.name ? pcPlatformName(item.platform) + QStringLiteral(" · ") + status : status;
}

QVariantList ParentalListModel::items() const {
    QVariantList out;
    for (const PcItem& item : _items) {
        out.append(
            QVariantMap{{QStringLiteral("id"), item.id},
                        {QStringLiteral("title"), item.displayName()},
                        {QStringLiteral("line"), _line(item)},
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

// A call during a running fetch is dropped, not queued.
void ParentalListModel::load() {
    if (_running) {
        return;
    }
    _load();
}

QCoro::Task<void> ParentalListModel::_load() {
    // The model may be destroyed during the wait; this pointer tells before any member is used
    // again.
    QPointer<ParentalListModel> self(this);
    _running = true;
    _setLoading(true);
    if (!_errorKey.isEmpty()) {
        _errorKey.clear();
        Q_EMIT errorChanged();
    }
    // Stays empty without a client, which then ends in the same error as a request that brought no
    // answer.
    std::optional<QJsonObject> answer;
    if (_api) {
        answer = co_await _api->parentalList();
        if (!self) {
            co_return;
        }
    }
    // Cleared before the signals below, so a handler of theirs can start a new load.
    _running = false;
    // No answer asks for another try, the code "controlled_device" has its own text, and any other
    // refusal gets the third one.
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
            // The device this runs on is left out of the list when the service marks it with
            // is_me.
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
    // The new rows are announced before loading ends, so the view does not see a finished load
    // with old rows.
    Q_EMIT itemsChanged();
    _setLoading(false);
}

} // namespace mirvalo
