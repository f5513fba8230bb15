#pragma once

#include <QSslConfiguration>
#include <optional>

namespace mirvalo {

// A server configuration with a fresh self-signed certificate and key for 127.0.0.1, made at run
// time so that no key ships with the client; none when it cannot be made.
std::optional<QSslConfiguration> selfSignedLoopbackTls();

} // namespace mirvalo
