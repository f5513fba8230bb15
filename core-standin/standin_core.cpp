/*
 * Imitates the core's call order with plain flags and opens no socket or adapter. Calls go
 * setAsset, start, startTun; a refused start or startTun returns an error text and changes no
 * state, while an empty optional means success. stop and stopTun each clear their own flag and
 * leave the other alone. stateJson reports the result.
 */
#include "standin_core.h"

#include "config_check.h"

#include <nlohmann/json.hpp>

namespace mcore_standin {

namespace {

constexpr std::string_view kTunScheme = "tun://";

std::string socksUrl() {
    return "socks5://" + std::string(kSocksListen) + ":" + std::to_string(kSocksPort);
}

} // namespace

void StandinCore::setAsset(std::string dir) {
    _assetDir = std::move(dir);
}

std::optional<std::string> StandinCore::start(std::string_view config) {
    if (!_assetDir)
        return "asset directory not set (MSetAsset must come first)";
    if (_running)
        return "core is already running";
    if (auto problem = checkConfig(config))
        return problem;
    _running = true;
    return std::nullopt;
}

void StandinCore::stop() {
    _running = false;
}

std::optional<std::string> StandinCore::startTun(std::string_view tun, std::string_view proxy,
                                                 std::int32_t mtu) {
    if (!_running)
        return "core is not running";
    if (_tunUp)
        return "adapter " + _tunName + " already exists";
    if (!tun.starts_with(kTunScheme) || tun.size() == kTunScheme.size())
        return "bad adapter address: " + std::string(tun);
    // Compared as whole text, so scheme, host and port must match exactly.
    if (proxy != socksUrl())
        return "proxy must be " + socksUrl() + ", got " + std::string(proxy);
    if (mtu < 576 || mtu > 65535)
        return "bad mtu: " + std::to_string(mtu);
    _tunUp = true;
    _tunName = std::string(tun.substr(kTunScheme.size()));
    _proxy = std::string(proxy);
    _mtu = mtu;
    // Counted only after the checks pass, and kept by reset, so a number is not reused within one
    // object.
    ++_generation;
    return std::nullopt;
}

void StandinCore::stopTun() {
    // Name, proxy and MTU stay behind, but stateJson reads them only while the flag is set.
    _tunUp = false;
}

std::string StandinCore::stateJson() const {
    nlohmann::ordered_json state;
    state["running"] = _running;
    state["assetDir"] = _assetDir ? nlohmann::ordered_json(*_assetDir) : nlohmann::ordered_json();
    if (_tunUp) {
        state["tun"] = {{"name", _tunName}, {"proxy", _proxy}, {"mtu", _mtu}, {"generation", _generation}};
    } else {
        state["tun"] = nullptr;
    }
    // The texts come from the caller; undecodable bytes must not make the dump throw.
    return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void StandinCore::reset() {
    _assetDir.reset();
    _running = false;
    _tunUp = false;
    _tunName.clear();
    _proxy.clear();
    _mtu = 0;
}

} // namespace mcore_standin
