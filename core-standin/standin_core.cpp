#include "standin_core.h"

#include "config_check.h"

namespace mcore_standin {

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
    return _tun.up(tun, proxy, mtu);
}

void StandinCore::stopTun() {
    _tun.down();
}

std::string StandinCore::stateJson() const {
    return _tun.stateJson(_running, _assetDir);
}

void StandinCore::reset() {
    _assetDir.reset();
    _running = false;
    _tun.reset();
}

} // namespace mcore_standin
