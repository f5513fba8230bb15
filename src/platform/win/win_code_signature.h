#pragma once

#include <string>

namespace mirvalo::win {

// What a signature names: the signing certificate's subject and issuer (simple names), and the
// file's own product version from its version resource ("1.10.0.0"; empty when it has none).
struct CodeSigner {
    std::wstring name;
    std::wstring issuer;
    std::wstring version;
};

// Whether the file at `path` carries a valid Authenticode signature that chains to a root the
// machine trusts, with no certificate in the chain revoked, by a signing certificate whose subject
// name is `publisher` and whose issuer's name is `issuer` (a certificate of the same name from
// another authority is refused). Never shows any user interface; anything it cannot establish
// (offline revocation server included) is a refusal. `reason` says why; `signer`, when given, gets
// what the signature names (the names also on a refusal, as far as they were read).
bool verifyCodeSignature(const std::wstring& path, const std::wstring& publisher, const std::wstring& issuer,
                         std::wstring& reason, CodeSigner* signer = nullptr);

// The product version in the file's version resource, "a.b.c.d"; empty when there is none.
std::wstring fileProductVersion(const std::wstring& path);

} // namespace mirvalo::win
