#pragma once

#include <QStringList>

namespace mirvalo {

// The machine's own IPv4 addresses, loopback excluded, in the system's order. The household
// device is looked for around them.
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // Dotted IPv4 addresses; empty when there are none or the system could not tell.
    virtual QStringList ipv4() const = 0;
};

// The interfaces that are up. Only private (10/8, 172.16/12, 192.168/16) and link-local
// (169.254/16) addresses count: a public network is never searched for the device.
class HostNetworkInterfaces final : public NetworkInterfaces {
public:
    QStringList ipv4() const override;

    // Whether the household device may be looked for around `address`.
    static bool searchable(quint32 address);
};

// Addresses that a test or the demo world gives.
class FixedNetworkInterfaces final : public NetworkInterfaces {
public:
    explicit FixedNetworkInterfaces(QStringList addresses = {})
        : addresses(std::move(addresses)) {}
    QStringList ipv4() const override { return addresses; }

    QStringList addresses;
};

} // namespace mirvalo
