/*
 * Turns the user's site lists, the chosen services, the parental rules and the Russia-access flag
 * into one JSON array of routing rules. Position is priority, because the core applies the first
 * rule that matches: private addresses, city portal, parental rules, ads, the user's direct sites,
 * the user's VPN sites, services, then the rules of smart mode. Moving a push_back therefore
 * changes which choice wins.
 */
#include "routing/routing_rules.h"

#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_services.h"

#include <QSet>
#include <QUrl>

namespace mirvalo {

using nlohmann::ordered_json;

namespace {

ordered_json domainRule(const QStringList& hosts, const char* tag) {
    return {{"type", "field"}, {"domain", prefixedList("domain:", hosts)}, {"outboundTag", tag}};
}

} // namespace

QStringList apiHostsOf(const ServiceEndpoints& endpoints) {
    QStringList hosts;
    for (const QString& base : endpoints.apiBases) {
        // A base without a scheme parses as a mere path, so its host is empty and it is skipped.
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
    // These patterns bring their own matcher prefixes, unlike the bare hosts given to
    // domainRule(). Standing ahead of the parental rules, they are decided first.
    rules.push_back(
        {{"type", "field"}, {"domain", prefixedList("", kCityPortalDirect())}, {"outboundTag", "direct"}});
    for (auto& rule : buildParentalRules(parental, apiHosts)) {
        rules.push_back(std::move(rule));
    }
    rules.push_back({{"type", "field"},
                     {"domain", ordered_json::array({"geosite:category-ads-all"})},
                     {"outboundTag", "block"}});

    // A host present in both lists goes direct, since this rule comes first. An empty list adds no
    // rule.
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
    // Only equal names are dropped. With yandex.ru in the VPN list, market.yandex.ru stays here,
    // but the VPN rule above already catches it as a subdomain.
    services.removeIf([&](const QString& d) { return vpnSet.contains(d); });
    if (!services.isEmpty()) {
        rules.push_back(domainRule(services, russiaAccess ? "proxy" : "direct"));
    }

    // In other modes, traffic that matched nothing so far is left to the core's default outbound.
    if (routing.mode() == RouteMode::smart) {
        const char* ruTag = russiaAccess ? "proxy" : "direct";
        rules.push_back({{"type", "field"},
                         {"domain", ordered_json::array({"geosite:category-ru"})},
                         {"outboundTag", ruTag}});
        rules.push_back(
            {{"type", "field"}, {"ip", ordered_json::array({"geoip:ru"})}, {"outboundTag", ruTag}});
        // Matches all TCP and UDP traffic, so it must stay last; any rule after it would never be
        // reached.
        if (russiaAccess) {
            rules.push_back({{"type", "field"}, {"network", "tcp,udp"}, {"outboundTag", "direct"}});
        }
    }
    return rules;
}

} // namespace mirvalo
