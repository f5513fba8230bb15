#include "routing/routing_controller.h"

#include "api/api_values.h"
#include "parental/host_names.h"
#include "routing/site_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace mirvalo {

RoutingController::RoutingController(KeyValueStore& settings, QObject* parent)
    : QObject(parent)
    , _settings(settings) {}

QStringList RoutingController::_read(const KeyValueStore& store, const QString& key) {
    return SiteList::readArray(store, key).value_or(QStringList());
}

void RoutingController::_save(const QString& key, const QStringList& list) {
    _settings.setString(
        key,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact)));
}

void RoutingController::load() {
    _mode = _settings.string(kModeKey) == QStringLiteral("all") ? RouteMode::allVpn : RouteMode::smart;
    _appsVpn = _read(_settings, kAppsVpnKey);
    _appsDirect = _read(_settings, kAppsDirectKey);
    _sitesVpn.load(_settings, kSitesVpnKey);
    _sitesDirect.load(_settings, kSitesDirectKey);
    _servicesDirect = _read(_settings, kServicesDirectKey);
    _migrateServices();
    Q_EMIT changed();
}

// The two bank ids of earlier versions became the one "banks" group.
void RoutingController::_migrateServices() {
    const QString sber = QStringLiteral("sber");
    const QString tbank = QStringLiteral("tbank");
    if (!_servicesDirect.contains(sber) && !_servicesDirect.contains(tbank)) {
        return;
    }
    // For example, "sber", "x", "tbank" becomes "x", "banks". The result is stored at once, so the
    // next load finds neither old id and returns early.
    _servicesDirect.removeAll(sber);
    _servicesDirect.removeAll(tbank);
    const QString banks = QStringLiteral("banks");
    if (!_servicesDirect.contains(banks)) {
        _servicesDirect.append(banks);
    }
    _save(kServicesDirectKey, _servicesDirect);
}

void RoutingController::setMode(RouteMode mode) {
    _mode = mode;
    Q_EMIT changed();
    _settings.setString(kModeKey,
                        mode == RouteMode::allVpn ? QStringLiteral("all") : QStringLiteral("smart"));
}

void RoutingController::addSite(const QString& host, bool vpn) {
    addSites(splitHostList(host), vpn);
}

void RoutingController::addSites(const QStringList& entries, bool vpn) {
    // As if added one by one: a later spelling of a host replaces an earlier one.
    QStringList added;
    QSet<QString> keys;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        QString h = it->trimmed().toLower();
        if (h.isEmpty()) {
            continue;
        }
        QString key = SiteList::keyOf(h);
        if (!keys.contains(key)) {
            keys.insert(std::move(key));
            added.append(std::move(h));
        }
    }
    std::reverse(added.begin(), added.end());
    if (added.isEmpty()) {
        return;
    }
    _sitesVpn.removeKeys(keys);
    _sitesDirect.removeKeys(keys);
    (vpn ? _sitesVpn : _sitesDirect).append(added);
    Q_EMIT changed();
    _saveSites();
}

void RoutingController::removeSite(const QString& host) {
    _sitesVpn.removeAll(host);
    _sitesDirect.removeAll(host);
    Q_EMIT changed();
    _saveSites();
}

// Only what the change touched is written again: thousands of sites are a lot to store.
void RoutingController::_saveSites() {
    _sitesVpn.save(_settings, kSitesVpnKey);
    _sitesDirect.save(_settings, kSitesDirectKey);
}

void RoutingController::setService(const QString& id, bool on) {
    // Removing first keeps an id from appearing twice; switching on one that is already there
    // moves it to the end.
    _servicesDirect.removeAll(id);
    if (on) {
        _servicesDirect.append(id);
    }
    Q_EMIT changed();
    _save(kServicesDirectKey, _servicesDirect);
}

void RoutingController::addApp(const QString& name, bool vpn) {
    const QString n = name.trimmed();
    if (n.isEmpty()) {
        return;
    }
    // Names are compared exactly, letter case included, so two spellings of one program are two
    // entries.
    _appsVpn.removeAll(n);
    _appsDirect.removeAll(n);
    (vpn ? _appsVpn : _appsDirect).append(n);
    Q_EMIT changed();
    _save(kAppsVpnKey, _appsVpn);
    _save(kAppsDirectKey, _appsDirect);
}

void RoutingController::removeApp(const QString& name) {
    // The name is not trimmed here, so it has to match the stored, already trimmed form.
    _appsVpn.removeAll(name);
    _appsDirect.removeAll(name);
    Q_EMIT changed();
    _save(kAppsVpnKey, _appsVpn);
    _save(kAppsDirectKey, _appsDirect);
}

QString RoutingController::appName(const QString& id) const {
    const QJsonObject names =
        QJsonDocument::fromJson(_settings.string(kAppNamesKey).value_or(QString()).toUtf8()).object();
    const QString name = names.value(id).toString().trimmed();
    if (!name.isEmpty()) {
        return name;
    }
    // "{6D809377-…}\VideoLAN\VLC\vlc.exe" reads as "vlc".
    const qsizetype slash = std::max(id.lastIndexOf(QLatin1Char('\\')), id.lastIndexOf(QLatin1Char('/')));
    if (slash >= 0 && slash + 1 < id.size()) {
        QString file = id.mid(slash + 1);
        if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
            file.chop(4);
        }
        return file;
    }
    return id;
}

void RoutingController::rememberAppName(const QString& id, const QString& name) {
    if (id.isEmpty() || name.trimmed().isEmpty()) {
        return;
    }
    QJsonObject names =
        QJsonDocument::fromJson(_settings.string(kAppNamesKey).value_or(QString()).toUtf8()).object();
    names.insert(id, name.trimmed());
    _settings.setString(kAppNamesKey, QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
}

} // namespace mirvalo
