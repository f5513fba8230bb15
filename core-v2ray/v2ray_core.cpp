#include "v2ray_core.h"

#include "config_adapt.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mcore_v2ray {

namespace {

std::optional<sockaddr_in> socketAddress(const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return std::nullopt;
    return address;
}

// Whether something listens there already: the core would fail to bind, and a start that only
// waits for the port would take that listener for the core.
bool taken(const sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool inUse =
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    close(fd);
    return inUse;
}

bool accepts(const sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

V2rayCore::V2rayCore(std::string program)
    : _program(std::move(program)) {}

void V2rayCore::setAsset(std::string dir) {
    std::lock_guard guard(_lock);
    _assetDir = std::move(dir);
}

std::optional<std::string> V2rayCore::start(std::string_view config) {
    std::string assets;
    {
        std::lock_guard guard(_lock);
        if (!_assetDir)
            return "asset directory not set (MSetAsset must come first)";
        if (_running)
            return "core is already running";
        assets = *_assetDir;
    }
    const Adapted adapted = adaptForV2ray(config);
    if (adapted.error)
        return adapted.error;
    const auto address = socketAddress(adapted.socksHost, adapted.socksPort);
    if (!address)
        return "the SOCKS inbound's address " + adapted.socksHost + ":" + std::to_string(adapted.socksPort) +
               " is not one to wait on";
    if (taken(*address))
        return adapted.socksHost + ":" + std::to_string(adapted.socksPort) + " is already in use";

    // The geoip and geosite files come from the asset folder; nothing else of the caller's
    // environment reaches the core.
    if (auto failed =
            _process.start(_program, {"-config", "stdin:"}, {"V2RAY_LOCATION_ASSET=" + assets}, adapted.text))
        return failed;
    if (auto failed = awaitListening(adapted.socksHost, adapted.socksPort))
        return failed;
    std::lock_guard guard(_lock);
    _running = true;
    return std::nullopt;
}

std::optional<std::string> V2rayCore::awaitListening(const std::string& host, int port) {
    const auto address = socketAddress(host, port);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!_process.alive())
            return lastWords();
        if (accepts(*address))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _process.stop(std::chrono::milliseconds(500));
    return "v2ray did not listen on " + host + ":" + std::to_string(port) + " within " +
           std::to_string(kStartLimit.count()) + " ms";
}

std::string V2rayCore::lastWords() const {
    const std::string text = _process.output();
    // A configuration it cannot read makes it panic: the reason is the panic's line, not the trace.
    if (const std::size_t panic = text.rfind("panic: ");
        panic != std::string::npos && (panic == 0 || text[panic - 1] == '\n'))
        return text.substr(panic, text.find('\n', panic) - panic);
    const std::size_t end = text.find_last_not_of("\r\n \t");
    if (end == std::string::npos)
        return "v2ray ended (" + _process.ending() + ") without a word";
    const std::size_t newline = text.find_last_of('\n', end);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(begin, end + 1 - begin);
}

void V2rayCore::stop() {
    _process.stop(std::chrono::milliseconds(2000));
    std::lock_guard guard(_lock);
    _running = false;
}

bool V2rayCore::running() {
    const bool alive = _process.alive();
    std::lock_guard guard(_lock);
    _running = _running && alive; // a core that died is not running
    return _running;
}

std::optional<std::string> V2rayCore::startTun(std::string_view tun, std::string_view proxy,
                                               std::int32_t mtu) {
    std::lock_guard guard(_lock);
    if (!_running)
        return "core is not running";
    return _tun.up(tun, proxy, mtu);
}

void V2rayCore::stopTun() {
    std::lock_guard guard(_lock);
    _tun.down();
}

std::string V2rayCore::stateJson() {
    std::lock_guard guard(_lock);
    return _tun.stateJson(_running, _assetDir);
}

} // namespace mcore_v2ray
