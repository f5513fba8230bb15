#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mcore_standin {

// The address the TUN bridge talks to; the configuration must hold a SOCKS inbound listening there.
inline constexpr std::string_view kSocksListen = "127.0.0.1";
inline constexpr int kSocksPort = 10808;

// Checks a core configuration the way the stand-in core accepts it: a JSON object with a non-empty
// list of outbound maps, a SOCKS inbound on 127.0.0.1:10808, and routing rules (when present) that
// only name outbound tags the configuration defines. Yields none when it fits, else why not.
std::optional<std::string> checkConfig(std::string_view text);

} // namespace mcore_standin
