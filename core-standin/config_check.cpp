/*
 * Parses a core configuration and walks it in a fixed order: outbounds, inbounds, then routing.
 * The first rule that fails ends the walk, so a text with several faults reports only the
 * earliest. Outbounds come first because the tags gathered there are what the routing rules are
 * later looked up in.
 */
#include "config_check.h"

#include <nlohmann/json.hpp>

#include <set>

namespace mcore_standin {

namespace {

using nlohmann::json;

// The port must be a JSON integer: 10808 matches, while "10808" and 10808.0 do not. Comparing a
// value of another type with a string is simply false, so protocol and listen need no type check.
bool isSocksInbound(const json& inbound) {
    if (!inbound.is_object())
        return false;
    const auto protocol = inbound.find("protocol");
    const auto port = inbound.find("port");
    const auto listen = inbound.find("listen");
    return protocol != inbound.end() && *protocol == "socks" && port != inbound.end() &&
           port->is_number_integer() && *port == kSocksPort && listen != inbound.end() &&
           *listen == kSocksListen;
}

} // namespace

std::optional<std::string> checkConfig(std::string_view text) {
    // No exceptions: a parse failure gives a discarded value.
    const json config = json::parse(text, nullptr, false);
    if (config.is_discarded())
        return "config is not valid JSON";
    if (!config.is_object())
        return "config is not a JSON object";

    const auto outbounds = config.find("outbounds");
    if (outbounds == config.end() || !outbounds->is_array() || outbounds->empty())
        return "config has no outbounds";
    // An outbound without a string tag is accepted but adds nothing here, so no rule can name it.
    // Repeated tags collapse into one.
    std::set<std::string> tags;
    for (const auto& outbound : *outbounds) {
        if (!outbound.is_object())
            return "config has an outbound that is not an object";
        const auto tag = outbound.find("tag");
        if (tag != outbound.end() && tag->is_string())
            tags.insert(tag->get<std::string>());
    }

    const auto inbounds = config.find("inbounds");
    bool socks = false;
    // Missing inbounds, or inbounds that are not an array, leave the flag false and end in the
    // same message as a list with no match.
    if (inbounds != config.end() && inbounds->is_array()) {
        for (const auto& inbound : *inbounds)
            socks = socks || isSocksInbound(inbound);
    }
    if (!socks)
        return "config has no SOCKS inbound on 127.0.0.1:10808";

    const auto routing = config.find("routing");
    if (routing == config.end())
        return std::nullopt;
    if (!routing->is_object())
        return "config routing is not an object";
    const auto rules = routing->find("rules");
    if (rules == routing->end())
        return std::nullopt;
    if (!rules->is_array())
        return "config routing rules are not a list";
    // Rules are numbered from 0 in the messages. With only "proxy" defined, a second rule naming
    // "direct" gives: routing rule 1 names an unknown outbound "direct".
    for (std::size_t i = 0; i < rules->size(); ++i) {
        const auto& rule = (*rules)[i];
        if (!rule.is_object())
            return "routing rule " + std::to_string(i) + " is not an object";
        const auto tag = rule.find("outboundTag");
        // A rule without an outbound tag passes unchecked.
        if (tag == rule.end())
            continue;
        if (!tag->is_string() || !tags.contains(tag->get<std::string>()))
            return "routing rule " + std::to_string(i) + " names an unknown outbound " +
                   tag->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return std::nullopt;
}

} // namespace mcore_standin
