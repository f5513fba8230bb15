// The installer's code signature: unsigned, signed under a root nobody trusts, changed after signing,
// or signed by another publisher, the file is refused, each for its own reason; signed by the
// publisher under a trusted root it passes. The files come from scripts/win32-check (osslsigncode
// with a test authority of its own, whose root this check adds to the machine's trusted roots: run
// it in a throw-away Wine prefix or a test machine only).
//
// code_signature_check <folder with unsigned.exe untrusted.exe tampered.exe other.exe trusted.exe
//                       versioned.exe root.der>
#include "platform/win/win_code_signature.h"

#include "check.h"

#include <wincrypt.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kPublisher[] = L"Mirvalo LLC";
constexpr wchar_t kIssuer[] = L"Mirvalo Check Root";

bool trustRoot(const std::wstring& file) {
    std::ifstream in(file.c_str(), std::ios::binary);
    const std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store == nullptr || der.empty())
        return false;
    const BOOL added =
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added != FALSE;
}

// Refused, for a reason that ends as `ending` says.
void refused(const std::wstring& file, const std::wstring& ending, const char* what,
             const wchar_t* publisher = kPublisher, const wchar_t* issuer = kIssuer) {
    std::wstring reason;
    const bool valid = mirvalo::win::verifyCodeSignature(file, publisher, issuer, reason);
    std::printf("%s: %s\n", what, valid ? "accepted" : ("refused: " + check::shown(reason)).c_str());
    check::expect(!valid, what);
    const bool ends = reason.size() >= ending.size() &&
                      reason.compare(reason.size() - ending.size(), ending.size(), ending) == 0;
    if (!ends)
        check::equal(reason, L"..." + ending, what);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: code_signature_check <folder>\n");
        return 2;
    }
    const std::wstring folder = std::wstring(argv[1]) + L"\\";
    // The root of trusted.exe and other.exe; untrusted.exe has a root of the same name that nobody trusts.
    check::expect(trustRoot(folder + L"root.der"), "the test root is trusted");
    std::wstring reason;
    check::expect(!mirvalo::win::verifyCodeSignature(folder + L"trusted.exe", L"", kIssuer, reason),
                  "no publisher, no pass");
    check::equal(reason, L"no publisher to check against", "no publisher");

    refused(folder + L"unsigned.exe", L"(0x800B0100)", "unsigned");        // TRUST_E_NOSIGNATURE
    refused(folder + L"untrusted.exe", L"(0x800B0109)", "untrusted root"); // CERT_E_UNTRUSTEDROOT
    refused(folder + L"missing.exe", L")", "no such file");

    refused(folder + L"tampered.exe", L"(0x80096010)", "changed after signing"); // TRUST_E_BAD_DIGEST
    refused(folder + L"other.exe", L"signed by \"Other Publisher\", not \"Mirvalo LLC\"",
            "another publisher");
    refused(folder + L"trusted.exe", L"signed by \"Mirvalo LLC\", not \"Mirvalo\"", "a shorter name",
            L"Mirvalo");
    // The publisher's name from another authority than the expected one.
    refused(folder + L"trusted.exe", L"issued by \"Mirvalo Check Root\", not \"Another Authority\"",
            "another issuer", kPublisher, L"Another Authority");

    reason.clear();
    mirvalo::win::CodeSigner signer;
    const bool valid =
        mirvalo::win::verifyCodeSignature(folder + L"trusted.exe", kPublisher, kIssuer, reason, &signer);
    check::equal(signer.name, std::wstring(kPublisher), "the signer's name");
    check::equal(signer.issuer, std::wstring(kIssuer), "the signer's issuer");
    // The check program has no version resource: none read.
    check::equal(signer.version, std::wstring(), "no version resource");
    std::printf("the publisher under a trusted root: %s\n",
                valid ? "accepted" : ("refused: " + check::shown(reason)).c_str());
    check::expect(valid, "the publisher under a trusted root passes");

    // The product version of the resource, not the file version beside it.
    signer = {};
    check::expect(
        mirvalo::win::verifyCodeSignature(folder + L"versioned.exe", kPublisher, kIssuer, reason, &signer),
        "the versioned installer passes");
    check::equal(signer.version, std::wstring(L"1.10.0.0"), "the product version read from the resource");
    return check::done("code_signature_check");
}
