#include "config_adapt.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>

namespace mcore_v2ray {

namespace {

using nlohmann::ordered_json;

ordered_json* mapIn(ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

ordered_json* listIn(ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

template <typename F> void forEachMap(ordered_json* list, F&& visit) {
    if (!list)
        return;
    for (auto& item : *list) {
        if (item.is_object())
            visit(item);
    }
}

void dropQuicSniffer(ordered_json& inbound) {
    ordered_json* sniffing = mapIn(inbound, "sniffing");
    ordered_json* protocols = sniffing ? listIn(*sniffing, "destOverride") : nullptr;
    if (!protocols)
        return;
    ordered_json kept = ordered_json::array();
    for (const auto& protocol : *protocols) {
        if (protocol != "quic")
            kept.push_back(protocol);
    }
    *protocols = std::move(kept);
}

bool isIpv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

} // namespace

Adapted adaptForV2ray(std::string_view text) {
    Adapted out;
    ordered_json config = ordered_json::parse(text, nullptr, false, true);
    if (config.is_discarded() || !config.is_object()) {
        out.text = std::string(text);
        return out;
    }

    bool socksFound = false;
    forEachMap(listIn(config, "inbounds"), [&](ordered_json& inbound) {
        dropQuicSniffer(inbound);
        const auto port = inbound.find("port");
        if (!socksFound && inbound.value("protocol", ordered_json()) == "socks" && port != inbound.end() &&
            port->is_number_integer()) {
            socksFound = true;
            out.socksPort = port->get<int>();
            const auto listen = inbound.find("listen");
            if (listen != inbound.end() && listen->is_string() && isIpv4(listen->get<std::string>()) &&
                listen->get<std::string>() != "0.0.0.0")
                out.socksHost = listen->get<std::string>();
        }
    });

    std::optional<std::string> refusal;
    forEachMap(listIn(config, "outbounds"), [&](ordered_json& outbound) {
        if (ordered_json* stream = mapIn(outbound, "streamSettings")) {
            if (stream->value("security", ordered_json()) == "reality")
                refusal = "v2ray 4.34 has no REALITY and would run outbound " +
                          outbound.value("tag", ordered_json("(untagged)")).dump() + " unencrypted";
            if (ordered_json* sockopt = mapIn(*stream, "sockopt"))
                sockopt->erase("interface");
        }
        ordered_json* settings = mapIn(outbound, "settings");
        forEachMap(settings ? listIn(*settings, "vnext") : nullptr, [](ordered_json& server) {
            forEachMap(listIn(server, "users"), [](ordered_json& user) { user.erase("flow"); });
        });
    });
    if (refusal) {
        out.error = refusal;
        return out;
    }
    out.text = config.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return out;
}

} // namespace mcore_v2ray
