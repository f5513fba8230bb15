#include "parental/parental_rules.h"

#include "parental/parental_controller.h"

namespace mirvalo {

using nlohmann::ordered_json;

ordered_json prefixedList(std::string_view prefix, const QStringList& values) {
    ordered_json list = ordered_json::array();
    list.get_ref<ordered_json::array_t&>().reserve(size_t(values.size()));
    std::string item;
    for (const QString& value : values) {
        item.assign(prefix);
        item += value.toStdString();
        list.push_back(item);
    }
    return list;
}

RuleList buildParentalRules(const ParentalController& controller, const QStringList& apiHosts) {
    RuleList rules = RuleList::array();
    if (!controller.enabled()) {
        return rules;
    }
    if (!apiHosts.isEmpty()) {
        rules.push_back(
            {{"type", "field"}, {"domain", prefixedList("full:", apiHosts)}, {"outboundTag", "proxy"}});
    }
    if (!controller.allowedNow()) {
        rules.push_back(
            {{"type", "field"}, {"network", "tcp,udp"}, {"port", "53"}, {"outboundTag", "direct"}});
        rules.push_back({{"type", "field"},
                         {"domain", ordered_json::array({"geosite:category-ru"})},
                         {"outboundTag", "direct"}});
        rules.push_back(
            {{"type", "field"}, {"ip", ordered_json::array({"geoip:ru"})}, {"outboundTag", "direct"}});
        rules.push_back({{"type", "field"}, {"network", "tcp,udp"}, {"outboundTag", "block"}});
    } else if (!controller.blockHosts().isEmpty()) {
        rules.push_back({{"type", "field"},
                         {"domain", prefixedList("domain:", controller.blockHosts())},
                         {"outboundTag", "block"}});
        rules.push_back({{"type", "field"}, {"network", "udp"}, {"port", "443"}, {"outboundTag", "block"}});
    }
    return rules;
}

} // namespace mirvalo
