#include "routing/routing_rules.h"

#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_services.h"

#include <QSet>
#include <QUrl>

namespace mirvalo {

using nlohmann::ordered_json;

namespace {

bool isHostChars(QStringView host) {
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The host name part of a lower-cased entry; empty when nothing valid is left.
QStringView hostPart(QStringView h) {
    if (const auto scheme = h.indexOf(QLatin1String("://")); scheme >= 0) {
        h = h.mid(scheme + 3);
    }
    if (const auto slash = h.indexOf(QLatin1Char('/')); slash >= 0) {
        h.truncate(slash);
    }
    if (const auto query = h.indexOf(QLatin1Char('?')); query >= 0) {
        h.truncate(query);
    }
    if (h.startsWith(QLatin1String("*."))) {
        h = h.mid(2);
    }
    if (h.startsWith(QLatin1Char('.'))) {
        h = h.mid(1);
    }
    while (h.endsWith(QLatin1Char('.'))) {
        h.chop(1);
    }
    if (!h.startsWith(QLatin1Char('['))) {
        if (const auto port = h.indexOf(QLatin1Char(':')); port >= 0) {
            h.truncate(port);
        }
    }
    if (h.isEmpty() || !isHostChars(h) || !h.contains(QLatin1Char('.'))) {
        return {};
    }
    return h;
}

QString hostOf(const QString& lowered) {
    const QStringView host = hostPart(lowered);
    return host.size() == lowered.size() ? lowered : host.toString();
}

QString normalizeOne(const QString& entry) {
    const QStringView trimmed = QStringView(entry).trimmed();
    if (isAscii(trimmed)) {
        // Lower-cased in one pass without copies: the common case, thousands of entries per connect.
        QString lowered(trimmed.size(), Qt::Uninitialized);
        QChar* out = lowered.data();
        for (const QChar c : trimmed) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
        }
        return hostOf(lowered);
    }
    return hostOf(trimmed.toString().toLower());
}

ordered_json domainRule(const QStringList& hosts, const char* tag) {
    return {{"type", "field"}, {"domain", prefixedList("domain:", hosts)}, {"outboundTag", tag}};
}

} // namespace

QStringList normalizeHosts(const QStringList& entries) {
    QStringList out;
    QSet<QString> seen;
    out.reserve(entries.size());
    seen.reserve(entries.size());
    for (const QString& entry : entries) {
        QString h = normalizeOne(entry);
        if (!h.isEmpty() && !seen.contains(h)) {
            seen.insert(h);
            out.append(std::move(h));
        }
    }
    return out;
}

QStringList apiHostsOf(const ServiceEndpoints& endpoints) {
    QStringList hosts;
    for (const QString& base : endpoints.apiBases) {
        const QUrl url(base, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) {
            hosts.append(url.host());
        }
    }
    return hosts;
}

const QStringList& kApiHosts() {
    static const QStringList kHosts = apiHostsOf(ServiceEndpoints{});
    return kHosts;
}

RuleList buildRoutingRules(const RoutingController& routing, const ParentalController& parental,
                           bool russiaAccess, const QStringList& apiHosts) {
    RuleList rules = RuleList::array();
    rules.push_back(
        {{"type", "field"}, {"ip", ordered_json::array({"geoip:private"})}, {"outboundTag", "direct"}});
    rules.push_back(
        {{"type", "field"}, {"domain", prefixedList("", kCityPortalDirect())}, {"outboundTag", "direct"}});
    for (auto& rule : buildParentalRules(parental, apiHosts)) {
        rules.push_back(std::move(rule));
    }
    rules.push_back({{"type", "field"},
                     {"domain", ordered_json::array({"geosite:category-ads-all"})},
                     {"outboundTag", "block"}});

    const QStringList direct = normalizeHosts(routing.sitesDirect());
    if (!direct.isEmpty()) {
        rules.push_back(domainRule(direct, "direct"));
    }
    const QStringList vpn = normalizeHosts(routing.sitesVpn());
    if (!vpn.isEmpty()) {
        rules.push_back(domainRule(vpn, "proxy"));
    }
    // The user's own VPN choice wins over a service group.
    const QSet<QString> vpnSet(vpn.cbegin(), vpn.cend());
    QStringList services = serviceDomains(routing.servicesDirect());
    services.removeIf([&](const QString& d) { return vpnSet.contains(d); });
    if (!services.isEmpty()) {
        rules.push_back(domainRule(services, russiaAccess ? "proxy" : "direct"));
    }

    if (routing.mode() == RouteMode::smart) {
        const char* ruTag = russiaAccess ? "proxy" : "direct";
        rules.push_back({{"type", "field"},
                         {"domain", ordered_json::array({"geosite:category-ru"})},
                         {"outboundTag", ruTag}});
        rules.push_back(
            {{"type", "field"}, {"ip", ordered_json::array({"geoip:ru"})}, {"outboundTag", ruTag}});
        if (russiaAccess) {
            rules.push_back({{"type", "field"}, {"network", "tcp,udp"}, {"outboundTag", "direct"}});
        }
    }
    return rules;
}

} // namespace mirvalo
