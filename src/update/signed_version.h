#pragma once

namespace mirvalo {

// The OID of the signed attribute that carries the installer's own version in a detached signature
// (a UTF8String such as "1.10.0"): the signature covers it together with the file.
inline constexpr char kInstallerVersionOid[] = "1.3.6.1.4.1.61553.1.1";

} // namespace mirvalo
