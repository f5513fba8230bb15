#pragma once

#include <QString>
#include <QStringList>

namespace mirvalo {

// What the journal may keep in the clear: the service's own servers and entry points, the public
// resolvers it names, and the service's own domains. Everything else that looks like an address or
// a host name is replaced before a line is kept.
struct RedactRules {
    QStringList allowedAddresses;
    // Primary, second, national in punycode and in Cyrillic form.
    QStringList ownDomains;
};

// The product's rules.
const RedactRules& redactRules();

// The text with the account and device ids ("uid=" and "device_id=" values, and UUID-shaped text) as
// "<id>", foreign IPv4 addresses as "<ip>", IPv6 addresses as "<ip6>" and host names as "<домен>";
// private, loopback, route-mask, Telegram and allowed addresses, own domains and file names stay. Unpaired
// surrogates become U+FFFD first, so that no line escapes the patterns.
QString redact(const QString& text);

} // namespace mirvalo
