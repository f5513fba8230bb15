#pragma once

#include <string>

namespace mirvalo::win {

// Whether the file at `path` carries a valid Authenticode signature that chains to a root the
// machine trusts, with no certificate in the chain revoked, by a signing certificate whose subject
// name is `publisher`. Never shows any user interface; anything it cannot establish (offline
// revocation server included) is a refusal. `reason` says why.
bool verifyCodeSignature(const std::wstring& path, const std::wstring& publisher, std::wstring& reason);

} // namespace mirvalo::win
