#pragma once

#include "core_process.h"
#include "pretend_adapter.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace mcore_v2ray {

// The native core's calls with Debian's v2ray doing the proxy's work: `start` runs it as a child
// process with the configuration (adapted where this older core falls short, see config_adapt.h)
// and returns once its SOCKS inbound accepts connections, or with the core's own error text; `stop`
// ends it. There is no TUN driver here: the adapter is the pretend one the simulated Windows host
// reads, as with the stand-in.
//
// The calls that run or ask the child (all but `stateJson` and `output`) must come one at a time (the
// library's exports see to it); `stateJson` and `output` may be asked meanwhile from any thread.
class V2rayCore {
public:
    // `program`: the full path of v2ray, fixed when the library is built.
    explicit V2rayCore(std::string program);

    void setAsset(std::string dir);
    std::optional<std::string> start(std::string_view config);
    void stop();
    bool running();
    std::optional<std::string> startTun(std::string_view tun, std::string_view proxy, std::int32_t mtu);
    void stopTun();

    std::string stateJson();
    // What the core wrote so far in this run (its access log among it).
    std::string output() const { return _process.output(); }

    // How long a start may take before the core is given up.
    static constexpr std::chrono::milliseconds kStartLimit{10000};

private:
    // The child's answer to the start: none once the inbound listens, else why it is not running.
    std::optional<std::string> awaitListening(const std::string& host, int port);
    // The core's own words for why it ended: its panic, or else its last line of output.
    std::string lastWords() const;

    const std::string _program;
    CoreProcess _process;
    mutable std::mutex _lock; // guards what follows
    std::optional<std::string> _assetDir;
    bool _running = false;
    mcore_standin::PretendAdapter _tun;
};

} // namespace mcore_v2ray
