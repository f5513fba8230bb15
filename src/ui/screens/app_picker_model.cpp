/*
 * Lists installed applications by running a PowerShell command, and offers them as a searchable,
 * tickable list model. open() starts a listing, which fills _apps and then asks the view for its
 * sheet; the search only rebuilds _shown, a list of positions in _apps, and leaves the
 * applications alone. Ticks mirror the routing controller's direct list: toggle() changes the
 * controller, and its changed signal brings the new state back through _syncChecked().
 */
#include "ui/screens/app_picker_model.h"

#include "app/main_shell.h"
#include "i18n/mstrings.h"
#include "platform/command_runner.h"
#include "routing/routing_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>

namespace mirvalo {

namespace {

Q_LOGGING_CATEGORY(lcPicker, "mirvalo.routing.picker")

} // namespace

// The script switches the console to UTF-8 before printing, because _listWindowsApps() decodes the
// output as UTF-8; names with non-ASCII letters would be garbled otherwise.
const QStringList& AppPickerModel::kArguments() {
    static const QStringList kArgs{
        QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
        QStringLiteral("[Console]::OutputEncoding=[System.Text.Encoding]::UTF8; Get-StartApps | "
                       "Select-Object Name,AppID | ConvertTo-Json -Compress")};
    return kArgs;
}

AppPickerModel::AppPickerModel(QObject* parent)
    : QAbstractListModel(parent) {}

// Anything but a MainShell detaches the picker: the ticks go, and the next listing ends in an
// error text.
void AppPickerModel::setShell(QObject* shell) {
    if (shell == _shell) {
        return;
    }
    _shell = shell;
    if (auto* main = qobject_cast<MainShell*>(shell)) {
        const MainShell::Deps& deps = main->deps();
        attach(&deps.routing, &deps.platform.commands, &deps.platform.timing);
    } else {
        attach(nullptr, nullptr, nullptr);
    }
    Q_EMIT shellChanged();
}

// Disconnects the former controller first, or its changes would still reach _syncChecked(). The
// sync at the end replaces the ticks at once instead of waiting for the next change.
void AppPickerModel::attach(RoutingController* routing, CommandRunner* commands, const Timing* timing) {
    if (_routing) {
        QObject::disconnect(_routing, nullptr, this, nullptr);
    }
    _routing = routing;
    _commands = commands;
    _timing = timing;
    if (_routing) {
        QObject::connect(_routing, &RoutingController::changed, this, &AppPickerModel::_syncChecked);
    }
    _syncChecked();
}

void AppPickerModel::setSheetOpen(bool open) {
    if (open != _sheetOpen) {
        _sheetOpen = open;
        Q_EMIT sheetOpenChanged();
    }
}

void AppPickerModel::setSearch(const QString& search) {
    if (search == _search) {
        return;
    }
    _search = search;
    Q_EMIT searchChanged();
    _filter();
}

int AppPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_shown.size());
}

QVariant AppPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _shown.size()) {
        return {};
    }
    // Rows count filtered entries, so they reach _apps through _shown: with _shown holding 1 and
    // 4, row 1 is _apps[4].
    const InstalledApp& app = _apps[_shown[index.row()]];
    switch (role) {
    case TitleRole:
        return app.label.isEmpty() ? app.package : app.label;
    case PackageRole:
        return app.package;
    case CheckedRole:
        return _checked.contains(app.package);
    default:
        return {};
    }
}

QHash<int, QByteArray> AppPickerModel::roleNames() const {
    return {{TitleRole, "title"}, {PackageRole, "appId"}, {CheckedRole, "checked"}};
}

void AppPickerModel::open() {
    if (_listing || _sheetOpen) {
        return;
    }
    _open();
}

QCoro::Task<void> AppPickerModel::_open() {
    QPointer<AppPickerModel> self(this);
    _listing = true;
    Q_EMIT listingChanged();
    const Ms timeout = _timing ? _timing->systemCommandTimeout : Timing().systemCommandTimeout;
    AppListing listing = co_await _listWindowsApps(_commands, timeout);
    // The model may have been destroyed while the command ran; no member may be touched then.
    if (!self) {
        co_return;
    }
    // _labels, _packages and _shown all refer to positions in _apps, so the four are replaced
    // together inside one reset. The search is cleared too, which is why every application is
    // shown at first.
    beginResetModel();
    _apps = std::move(listing.apps);
    _labels.clear();
    _packages.clear();
    _labels.reserve(_apps.size());
    _packages.reserve(_apps.size());
    for (const InstalledApp& app : _apps) {
        _labels.append(app.label.toLower());
        _packages.append(app.package.toLower());
    }
    _search.clear();
    _shown.clear();
    for (int i = 0; i < _apps.size(); ++i) {
        _shown.append(i);
    }
    endResetModel();
    // A failed listing takes the same path: the sheet is still requested, with an empty list and
    // the error set. A successful one clears the error of an earlier attempt.
    _error = listing.error;
    _listing = false;
    Q_EMIT searchChanged();
    Q_EMIT countChanged();
    Q_EMIT errorChanged();
    Q_EMIT listingChanged();
    Q_EMIT sheetRequested();
}

// _checked is not touched here; the tick follows when the controller reports the change. The row
// is a position in the filtered list and is checked against it.
void AppPickerModel::toggle(int row) {
    if (!_routing || row < 0 || row >= _shown.size()) {
        return;
    }
    const QString package = _apps[_shown[row]].package;
    if (_checked.contains(package)) {
        _routing->removeApp(package);
    } else {
        _routing->rememberAppName(package, _apps[_shown[row]].label);
        _routing->addApp(package, false);
    }
}

// An application matches when its label or its identifier contains the text, ignoring case. If
// only the third application matches, _shown becomes {2} and row 0 shows it.
void AppPickerModel::_filter() {
    const QString needle = _search.toLower();
    beginResetModel();
    _shown.clear();
    for (int i = 0; i < _apps.size(); ++i) {
        if (needle.isEmpty() || _labels[i].contains(needle) || _packages[i].contains(needle)) {
            _shown.append(i);
        }
    }
    endResetModel();
    Q_EMIT countChanged();
}

void AppPickerModel::_syncChecked() {
    QSet<QString> checked;
    if (_routing) {
        checked = QSet<QString>(_routing->appsDirect().cbegin(), _routing->appsDirect().cend());
    }
    if (checked == _checked) {
        return;
    }
    _checked = std::move(checked);
    // Ticking never changes which rows are shown, so the rows are refreshed for the tick role
    // alone and the view needs no reset.
    if (!_shown.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(_shown.size()) - 1), {CheckedRole});
    }
}

// Being static, it uses no member after the wait and can finish even if the model is gone; _open()
// makes that check.
QCoro::Task<AppListing> AppPickerModel::_listWindowsApps(CommandRunner* commands, Ms timeout) {
    AppListing listing;
    if (!commands) {
        listing.error = mt(QStringLiteral("route.listFailed"));
        co_return listing;
    }
    CommandOptions options;
    options.timeout = timeout;
    options.encoding = CommandOptions::Encoding::Utf8;
    const CommandResult result = co_await commands->run(kProgram, kArguments(), options);
    // The exit code alone does not fail a listing: output that parses is accepted, and the code is
    // only logged when it does not.
    if (!result.started || result.timedOut) {
        qCWarning(lcPicker) << "the list of apps failed:" << result.error;
        listing.error = mt(QStringLiteral("route.listFailed"));
        co_return listing;
    }
    std::optional<QList<InstalledApp>> apps = parseStartApps(result.out);
    if (!apps) {
        qCWarning(lcPicker) << "the list of apps is not JSON, exit code" << result.exitCode;
        listing.error = mt(QStringLiteral("route.listFailed"));
        co_return listing;
    }
    listing.apps = std::move(*apps);
    co_return listing;
}

} // namespace mirvalo
