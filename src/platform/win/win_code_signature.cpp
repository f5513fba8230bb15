/*
 * Decides whether a file is signed by an expected publisher under an expected issuer, and reads
 * its product version. WinVerifyTrust runs first and keeps its state open; the certificate names
 * and the chain are then read from that state, and a second call closes it. Success needs every
 * step to pass, and the first that fails sets the reason. The version is read for the signer only
 * after all of them have passed.
 */
#include "platform/win/win_code_signature.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cwchar>
#include <vector>

namespace mirvalo::win {

namespace {

std::wstring hex(unsigned long code) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"0x%08lX", code);
    return buffer;
}

// The signing certificate's simple display names (subject and issuer) from the verified state.
bool signerNames(HANDLE state, std::wstring& name, std::wstring& issuer) {
    // What these helpers return belongs to the verification state and is gone once that state is
    // closed, so the names are copied out into strings.
    CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
    if (data == nullptr) {
        return false;
    }
    // Takes the first signer itself, not a countersigner such as a time stamp.
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
    if (signer == nullptr) {
        return false;
    }
    // Index 0 is the signing certificate; higher indexes lead towards the root.
    CRYPT_PROVIDER_CERT* cert = WTHelperGetProvCertFromChain(signer, 0);
    if (cert == nullptr || cert->pCert == nullptr) {
        return false;
    }
    const auto read = [cert](DWORD flags, std::wstring& out) {
        // Called without a buffer, it returns the size needed including the NUL, so 1 stands for
        // an empty name, which counts as not found.
        const DWORD size =
            CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, nullptr, 0);
        if (size <= 1) {
            return false;
        }
        std::vector<wchar_t> buffer(size);
        CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, buffer.data(), size);
        out.assign(buffer.data());
        return true;
    };
    // If the subject cannot be read, the issuer is not asked for and stays empty.
    return read(0, name) && read(CERT_NAME_ISSUER_FLAG, issuer);
}

// The signer's chain must end in a root the machine trusts. WinVerifyTrust already asks that on
// Windows; asked again of the chain it built, because an answer of success alone is not enough
// (Wine's gives it for a chain that ends in a root of nobody's).
bool chainTrusted(HANDLE state, std::wstring& reason) {
    CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
    if (signer == nullptr || signer->pChainContext == nullptr) {
        reason = L"no certificate chain";
        return false;
    }
    CERT_CHAIN_POLICY_PARA para{};
    para.cbSize = sizeof(para);
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    // The return value only tells whether the check could be made; the verdict on the chain is in
    // status.dwError.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, signer->pChainContext, &para, &status)) {
        reason = L"certificate chain not checked (" + hex(GetLastError()) + L")";
        return false;
    }
    if (status.dwError != 0) {
        reason = L"certificate chain not trusted (" + hex(status.dwError) + L")";
        return false;
    }
    return true;
}

} // namespace

std::wstring fileProductVersion(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return {};
    }
    // Will point into `block`, so it is usable only while that buffer lives.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD) {
        return {};
    }
    wchar_t text[64];
    std::swprintf(text, 64, L"%lu.%lu.%lu.%lu", info->dwProductVersionMS >> 16,
                  info->dwProductVersionMS & 0xFFFF, info->dwProductVersionLS >> 16,
                  info->dwProductVersionLS & 0xFFFF);
    return text;
}

bool verifyCodeSignature(const std::wstring& path, const std::wstring& publisher, const std::wstring& issuer,
                         std::wstring& reason, CodeSigner* signer) {
    // Refuses before the file is opened, so a caller without an expected name cannot get a
    // success. On success `reason` is left as it was.
    if (publisher.empty() || issuer.empty()) {
        reason = L"no publisher to check against";
        return false;
    }
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();

    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof(trust);
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &file;
    // Keeps the verification state in hWVTStateData after the call, for the name and chain checks
    // below.
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    trust.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN | WTD_SAFER_FLAG;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window tells the provider that there is no interactive user.
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    bool valid = false;
    if (status != ERROR_SUCCESS) {
        reason = L"signature not trusted (" + hex(static_cast<unsigned long>(status)) + L")";
    } else {
        std::wstring name;
        std::wstring issuedBy;
        const bool named = signerNames(trust.hWVTStateData, name, issuedBy);
        // Filled in before the checks, so that a caller can tell who signed a file that is then
        // refused.
        if (signer != nullptr) {
            signer->name = name;
            signer->issuer = issuedBy;
        }
        // The order of the branches decides which reason is reported: an untrusted chain comes
        // before a missing or different name. The comparisons are exact, case included.
        if (!chainTrusted(trust.hWVTStateData, reason)) {
            // reason says why
        } else if (!named) {
            reason = L"no signing certificate";
        } else if (name != publisher) {
            reason = L"signed by \"" + name + L"\", not \"" + publisher + L"\"";
        } else if (issuedBy != issuer) {
            reason = L"certificate issued by \"" + issuedBy + L"\", not \"" + issuer + L"\"";
        } else {
            valid = true;
            if (signer != nullptr) {
                // Covered by the signature: the resource is part of the signed image.
                signer->version = fileProductVersion(path);
            }
        }
    }
    // Needed after a failed verification too, as the state is allocated either way. No early
    // return may be put between the two calls, and nothing may use the state after this one.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    return valid;
}

} // namespace mirvalo::win
