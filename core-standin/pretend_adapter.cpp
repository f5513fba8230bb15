#include "pretend_adapter.h"

#include "config_check.h"

#include <nlohmann/json.hpp>

namespace mcore_standin {

namespace {

constexpr std::string_view kTunScheme = "tun://";

std::string socksUrl() {
    return "socks5://" + std::string(kSocksListen) + ":" + std::to_string(kSocksPort);
}

} // namespace

std::optional<std::string> PretendAdapter::up(std::string_view tun, std::string_view proxy,
                                              std::int32_t mtu) {
    if (_up)
        return "adapter " + _name + " already exists";
    if (!tun.starts_with(kTunScheme) || tun.size() == kTunScheme.size())
        return "bad adapter address: " + std::string(tun);
    if (proxy != socksUrl())
        return "proxy must be " + socksUrl() + ", got " + std::string(proxy);
    if (mtu < 576 || mtu > 65535)
        return "bad mtu: " + std::to_string(mtu);
    _up = true;
    _name = std::string(tun.substr(kTunScheme.size()));
    _proxy = std::string(proxy);
    _mtu = mtu;
    ++_generation;
    return std::nullopt;
}

void PretendAdapter::reset() {
    _up = false;
    _name.clear();
    _proxy.clear();
    _mtu = 0;
}

std::string PretendAdapter::stateJson(bool running, const std::optional<std::string>& assetDir) const {
    nlohmann::ordered_json state;
    state["running"] = running;
    state["assetDir"] = assetDir ? nlohmann::ordered_json(*assetDir) : nlohmann::ordered_json();
    if (_up) {
        state["tun"] = {{"name", _name}, {"proxy", _proxy}, {"mtu", _mtu}, {"generation", _generation}};
    } else {
        state["tun"] = nullptr;
    }
    // The texts come from the caller; undecodable bytes must not make the dump throw.
    return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace mcore_standin
