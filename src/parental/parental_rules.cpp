/*
 * Turns the state of a ParentalController into an ordered JSON list of routing rules. The core
 * takes the first rule that matches, so the order in which buildParentalRules pushes them is part
 * of their meaning. API hosts come first, ahead of any block; then follows either the closed-hours
 * set or the list of blocked sites, not both. The two prefix helpers build the matcher strings for
 * the domain lists.
 */
#include "parental/parental_rules.h"

#include "parental/host_names.h"
#include "parental/parental_controller.h"

namespace mirvalo {

using nlohmann::ordered_json;

std::string prefixedItem(std::string_view prefix, QStringView value) {
    std::string item;
    item.reserve(prefix.size() + size_t(value.size()));
    item.append(prefix);
    // An ASCII character is a single identical byte in UTF-8, so it is copied straight into the
    // reserved string without a temporary QByteArray.
    const bool ascii = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QChar c : value) {
            item.push_back(char(c.unicode()));
        }
    } else {
        const QByteArray utf8 = value.toUtf8();
        item.append(utf8.constData(), size_t(utf8.size()));
    }
    return item;
}

ordered_json prefixedList(std::string_view prefix, const QStringList& values) {
    ordered_json list = ordered_json::array();
    // The reference reaches the array inside the JSON value, so space is reserved once; it
    // requires the value to be an array already.
    auto& items = list.get_ref<ordered_json::array_t&>();
    items.reserve(size_t(values.size()));
    for (const QString& value : values) {
        items.emplace_back(prefixedItem(prefix, value));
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
        // Matches all remaining TCP and UDP traffic, so it must stay last: placed earlier, it
        // would cut off the direct rules above.
        rules.push_back({{"type", "field"}, {"network", "tcp,udp"}, {"outboundTag", "block"}});
        return rules;
    }
    // The parent types sites as they come (links, national scripts); the core matches host names.
    const QStringList blocked = normalizeHosts(controller.blockHosts());
    if (!blocked.isEmpty()) {
        rules.push_back(
            {{"type", "field"}, {"domain", prefixedList("domain:", blocked)}, {"outboundTag", "block"}});
        // HTTP/3 runs over UDP 443; with it closed, browsers fall back to TCP.
        rules.push_back({{"type", "field"}, {"network", "udp"}, {"port", "443"}, {"outboundTag", "block"}});
    }
    return rules;
}

} // namespace mirvalo
