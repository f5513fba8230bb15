// The configuration request and the rewriting of its answer for the core.
#include "engine/windows_vpn_controller.h"

#include "engine/connect_rules.h"
#include "i18n/mstrings.h"
#include "parental/parental_controller.h"

#include <QUrl>

namespace mirvalo {

namespace {

// The version the service sees in every configuration request.
const QString kConfAppVersion = QStringLiteral("1.1.39");

// Encodes everything but letters, digits and "-._~", so a value cannot begin another parameter:
// "a&b" becomes "a%26b". The result is plain ASCII, which Latin-1 decoding keeps intact.
QString queryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString confUrl(const QString& base, const ConfQuery& query) {
    QString url = base + QStringLiteral("/api/conf/xray?uid=") + queryValue(query.uid) +
                  QStringLiteral("&server_id=") + QString::number(query.serverId) +
                  QStringLiteral("&device_id=") + queryValue(query.deviceId) +
                  QStringLiteral("&platform=windows&app_ver=") + kConfAppVersion;
    if (query.transport)
        url += QStringLiteral("&transport=") + queryValue(*query.transport);
    // Appended as it is: the text already has the form "&evict_ui=1", and encoding it would turn
    // its separators into data.
    return url + query.evictParams;
}

QString WindowsVpnController::_confUrl(const QString& uid, int serverId, const QString& deviceId,
                                       const QString& base) const {
    // The values are positional and follow the order of ConfQuery's fields. The transport and the
    // take-back flag are read at this call, not when the connect began.
    return confUrl(base, {uid, serverId, deviceId, _transport, evictParams()});
}

// Picks the adapter for direct traffic, has the service's rules rewritten, then pins the entry. A
// result without text carries the message to show. A default result also comes back when the
// controller is gone, so the caller checks for that first.
QCoro::Task<WindowsVpnController::PreparedConfig> WindowsVpnController::_prepareConfiguration(QString body,
                                                                                              int serverId) {
    QPointer<WindowsVpnController> self(this);

    // Binding of direct traffic to the physical adapter.
    if (_config->sockoptDisabled()) {
        // Drops the name that a previous connect may have left.
        _sockoptIface.reset();
    } else {
        const auto path = co_await _routes->outboundPath();
        if (!self)
            co_return {};
        _sockoptIface = co_await _config->physIfName(path ? std::optional<int>(path->index) : std::nullopt);
        if (!self)
            co_return {};
    }
    if (_sockoptIface) {
        _log(QStringLiteral("direct через sockopt, адаптер \"") + *_sockoptIface + QLatin1Char('"'));
    } else {
        _log(QStringLiteral("direct через sockopt недоступен — старый путь с bypass-маршрутами"));
    }

    // Kept as a member because the laying of the bypass set reads it again once the tunnel is up.
    _russiaAccess = serverId == kRussiaAccessServer;

    bool rewritten = false;
    std::optional<RoutedConfig> routed =
        _config->routedConfig(body, _sockoptIface, _russiaAccess, &rewritten);
    // What the client cannot read it cannot make safe for an elevated core.
    if (!routed) {
        _log(QStringLiteral("conf: конфигурацию не разобрать — ядру не отдаю"));
        co_return PreparedConfig{std::nullopt, mt(QStringLiteral("vpn.noConfig"))};
    }
    // Passing the service's rules on unchanged would silently lift the parental ones.
    if (!rewritten && _deps.parental.enabled()) {
        _log(QStringLiteral("conf: правила не переписаны, а родительский контроль включён — не подключаю"));
        co_return PreparedConfig{std::nullopt, mt(QStringLiteral("vpn.parentalConfig"))};
    }
    // Moves the routed configuration out, so `routed` must not be read after this.
    const CoreConfig::Pinned pinned = co_await _config->pinConfig(std::move(*routed), _retryEntry, serverId);
    if (!self)
        co_return {};
    // Shown later as the entry point; when it is none, the connect falls back to the routes' node.
    _entry = pinned.entry;
    co_return PreparedConfig{pinned.text, {}};
}

} // namespace mirvalo
