#pragma once

#include "platform/key_value_store.h"
#include "routing/route_mode.h"
#include "routing/site_list.h"

#include <QObject>
#include <QStringList>

namespace mirvalo {

// The user's split-routing preferences, stored in the settings store. Every change notifies.
class RoutingController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool allVpn READ allVpn NOTIFY changed)
    Q_PROPERTY(QStringList appsVpn READ appsVpn NOTIFY changed)
    Q_PROPERTY(QStringList appsDirect READ appsDirect NOTIFY changed)
    Q_PROPERTY(QStringList sitesVpn READ sitesVpn NOTIFY changed)
    Q_PROPERTY(QStringList sitesDirect READ sitesDirect NOTIFY changed)
    Q_PROPERTY(QStringList servicesDirect READ servicesDirect NOTIFY changed)
public:
    static inline const QString kModeKey = QStringLiteral("mirvalo_route_mode");
    static inline const QString kAppsVpnKey = QStringLiteral("mirvalo_apps_vpn");
    static inline const QString kAppsDirectKey = QStringLiteral("mirvalo_apps_direct");
    static inline const QString kSitesVpnKey = QStringLiteral("mirvalo_sites_vpn");
    static inline const QString kSitesDirectKey = QStringLiteral("mirvalo_sites_direct");
    static inline const QString kServicesDirectKey = QStringLiteral("mirvalo_services_direct");

    explicit RoutingController(KeyValueStore& settings, QObject* parent = nullptr);

    void load();
    void setMode(RouteMode mode);
    // Each site of the text (a paste splits at blanks, line breaks, commas and semicolons) trimmed
    // and lower-cased, taken out of both lists wherever the same host is spelt another way, and
    // appended to one list; one notification and one write for the whole text.
    Q_INVOKABLE void addSite(const QString& host, bool vpn);
    void addSites(const QStringList& entries, bool vpn);
    Q_INVOKABLE void removeSite(const QString& host);
    Q_INVOKABLE void setService(const QString& id, bool on);
    // The display names of picked applications, as the Start menu showed them; the lists keep the
    // identifiers. A name never seen gives a readable form of the identifier (a path's file name).
    static inline const QString kAppNamesKey = QStringLiteral("mirvalo_app_names");
    QString appName(const QString& id) const;
    void rememberAppName(const QString& id, const QString& name);
    Q_INVOKABLE void addApp(const QString& name, bool vpn);
    Q_INVOKABLE void removeApp(const QString& name);

    RouteMode mode() const { return _mode; }
    bool allVpn() const { return _mode == RouteMode::allVpn; }
    const QStringList& appsVpn() const { return _appsVpn; }
    const QStringList& appsDirect() const { return _appsDirect; }
    const QStringList& sitesVpn() const { return _sitesVpn.entries(); }
    const QStringList& sitesDirect() const { return _sitesDirect.entries(); }
    const QStringList& servicesDirect() const { return _servicesDirect; }
    const SiteList& siteList(bool vpn) const { return vpn ? _sitesVpn : _sitesDirect; }

Q_SIGNALS:
    void changed();

private:
    // The stored JSON array as texts; anything else gives an empty list. (A site list may take
    // several keys: SiteList reads it.)
    static QStringList _read(const KeyValueStore& store, const QString& key);
    void _save(const QString& key, const QStringList& list);
    void _saveSites();
    void _migrateServices();

    KeyValueStore& _settings;
    RouteMode _mode = RouteMode::smart;
    QStringList _appsVpn;
    QStringList _appsDirect;
    SiteList _sitesVpn;
    SiteList _sitesDirect;
    QStringList _servicesDirect;
};

} // namespace mirvalo
