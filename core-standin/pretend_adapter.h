#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mcore_standin {

// The TUN adapter a development core pretends to bring up: what the simulated Windows host reads. It
// checks what MStartTun is given as the product's core does (one adapter at a time, "tun://<name>",
// the SOCKS inbound as the proxy, a sane MTU).
class PretendAdapter {
public:
    // None when the adapter is up; otherwise why not (the adapter stays as it was).
    std::optional<std::string> up(std::string_view tun, std::string_view proxy, std::int32_t mtu);
    void down() { _up = false; }
    bool isUp() const { return _up; }
    // Down again; the count of adapters brought up stays, so that a new one gets a new number.
    void reset();

    // The state JSON of a development core:
    // {"running": bool, "assetDir": text or null,
    //  "tun": null or {"name": text, "proxy": text, "mtu": int, "generation": int}}
    // "generation" counts the adapters brought up since the library was loaded, so that each new
    // adapter can get an interface index of its own.
    std::string stateJson(bool running, const std::optional<std::string>& assetDir) const;

private:
    bool _up = false;
    std::string _name;
    std::string _proxy;
    std::int32_t _mtu = 0;
    std::int64_t _generation = 0;
};

} // namespace mcore_standin
