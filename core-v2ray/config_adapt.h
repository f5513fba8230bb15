#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mcore_v2ray {

// Where Debian's v2ray 4.34 falls short of the product's core for the configurations the client
// writes. Every adaptation is made here and nowhere else:
//  - It has no "quic" sniffer and refuses a configuration that asks for one ("unknown protocol:
//    quic"): "quic" is dropped from every inbound's sniffing.destOverride.
//  - It has no streamSettings.sockopt.interface and ignores the key: dropped, so that what runs is
//    what it reads. Direct traffic leaves by this machine's own routes.
//  - It has no REALITY and silently runs security "reality" as no security at all: such a
//    configuration is refused rather than run unencrypted. Tests use "tls".
//  - It has no XTLS flow and ignores a user's "flow" (plain VLESS, inside TLS when the stream has
//    it): dropped.
//  - It does not know sniffing.routeOnly or dns.queryStrategy and ignores them: it routes by the
//    sniffed name as routeOnly false does, and asks for both address families.
struct Adapted {
    std::optional<std::string> error; // why this core cannot run it; the rest is then empty
    std::string text;                 // the configuration to run
    std::string socksHost = "127.0.0.1";
    int socksPort = 10808; // the SOCKS inbound the start waits for
};

// Text that is not a JSON object goes on unchanged, so that the core refuses it in its own words.
Adapted adaptForV2ray(std::string_view config);

} // namespace mcore_v2ray
