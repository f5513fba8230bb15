#pragma once

#include "pretend_adapter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mcore_standin {

// The stand-in core's whole state: a "running" flag for the proxy and one pretend TUN adapter. It
// is strict about the order the engine must keep (asset folder, start, adapter; adapter down before
// the next one), so that an engine fault shows up as an error text here rather than on Windows.
class StandinCore {
public:
    void setAsset(std::string dir);
    std::optional<std::string> start(std::string_view config);
    void stop();
    bool running() const { return _running; }
    std::optional<std::string> startTun(std::string_view tun, std::string_view proxy, std::int32_t mtu);
    void stopTun();

    // What the simulated Windows host reads (PretendAdapter::stateJson).
    std::string stateJson() const;

    // Back to a freshly loaded library (the adapter count stays), for tests that share the process.
    void reset();

private:
    std::optional<std::string> _assetDir;
    bool _running = false;
    PretendAdapter _tun;
};

} // namespace mcore_standin
