#include "routing/routing_rules.h"

#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_services.h"
#include "routing/site_list.h"

#include <QUrl>
#include <functional>
#include <string>
#include <vector>

namespace mirvalo {

using nlohmann::ordered_json;

namespace {

constexpr std::string_view kDomain = "domain:";

ordered_json domainRule(ordered_json list, const char* tag) {
    return {{"type", "field"}, {"domain", std::move(list)}, {"outboundTag", tag}};
}

// The host names of a site list, cleaned, each once and in list order, as "domain:" items; built
// straight into the JSON list, so that half a million sites cost no more per site than a few
// thousand. A list whose entries name distinct hosts needs no check for repeats; another gets a
// flat look-up (no node per name).
class DomainItems {
public:
    explicit DomainItems(const SiteList& sites)
        : _sites(sites) {
        const QStringList& entries = sites.entries();
        auto& items = _list.get_ref<ordered_json::array_t&>();
        items.reserve(size_t(entries.size()));
        if (!sites.unique()) {
            size_t capacity = 16;
            while (capacity < 2 * size_t(entries.size())) {
                capacity <<= 1;
            }
            _slots.assign(capacity, 0);
        }
        // Built in one reused buffer, kept in an exact copy: half a million names are a lot.
        std::string scratch;
        for (const QString& entry : entries) {
            scratch.assign(kDomain);
            if (!appendHost(entry, scratch)) {
                continue;
            }
            if (!_slots.empty()) {
                const std::string_view name = std::string_view(scratch).substr(kDomain.size());
                const size_t hash = std::hash<std::string_view>{}(name);
                const size_t slot = find(name, hash);
                if (_slots[slot] != 0) {
                    continue;
                }
                _slots[slot] = (quint64(hash >> 32) << 32) | quint64(items.size() + 1);
            }
            items.emplace_back(scratch);
        }
    }

    bool empty() const { return _list.empty(); }
    // Whether `host`, a cleaned name, is among the items.
    bool contains(const QString& host) const {
        if (_slots.empty()) {
            return _sites.holds(host);
        }
        const std::string name = prefixedItem({}, host);
        return _slots[find(name, std::hash<std::string_view>{}(name))] != 0;
    }
    ordered_json take() { return std::move(_list); }

private:
    // The slot that holds `name`, or the empty one where it would go.
    size_t find(std::string_view name, size_t hash) const {
        const auto& items = _list.get_ref<const ordered_json::array_t&>();
        const size_t mask = _slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const quint64 slot = _slots[at];
            if (slot == 0) {
                return at;
            }
            if ((slot >> 32) == quint64(hash >> 32) &&
                std::string_view(items[size_t(slot & 0xFFFFFFFFu) - 1].get_ref<const std::string&>())
                        .substr(kDomain.size()) == name) {
                return at;
            }
        }
    }

    const SiteList& _sites;
    ordered_json _list = ordered_json::array();
    // Upper half: the upper half of the name's hash; lower half: its item's index + 1; 0 when free.
    std::vector<quint64> _slots;
};

} // namespace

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

    DomainItems direct(routing.siteList(false));
    if (!direct.empty()) {
        rules.push_back(domainRule(direct.take(), "direct"));
    }
    DomainItems vpn(routing.siteList(true));
    // The user's own VPN choice wins over a service group.
    QStringList services = serviceDomains(routing.servicesDirect());
    services.removeIf([&vpn](const QString& d) { return vpn.contains(d); });
    if (!vpn.empty()) {
        rules.push_back(domainRule(vpn.take(), "proxy"));
    }
    if (!services.isEmpty()) {
        rules.push_back(domainRule(prefixedList(kDomain, services), russiaAccess ? "proxy" : "direct"));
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
