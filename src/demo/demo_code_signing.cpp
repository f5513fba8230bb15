/*
 * Keeps a throwaway code-signing authority in memory: a self-signed P-256 root, and under it
 * publishers that produce detached CMS signatures. The root made by make() lives as long as the
 * object, while sign() creates a new publisher key and certificate on each call and drops them
 * once the signature is encoded. OpenSSL objects sit in owning pointers, so every early return
 * frees what was built so far. Callers see a failure as an empty optional, a null certificate or
 * an empty byte array.
 */
#include "demo/demo_code_signing.h"

#include "update/signed_version.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace mirvalo {

namespace {

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
// BIO_free returns an int, so it doesn't fit Deleter's `void (*)(T*)` parameter; this wrapper
// drops the result.
void freeBio(BIO* bio) {
    BIO_free(bio);
}
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, freeBio>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;

// OpenSSL parses `value` in its configuration-file syntax. X509_add_ext stores a copy, appended
// because of the -1, so `ext` still owns its own object and frees it here.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    const Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A certificate for `key` named `name`, signed by `issuerKey` as `issuer` (itself when null).
Cert makeCert(EVP_PKEY* key, const QString& name, X509* issuer, EVP_PKEY* issuerKey, bool ca,
              bool codeSigning, long serial) {
    Cert cert(X509_new());
    if (!cert) {
        return nullptr;
    }
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago, so a verifier whose clock runs slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
    const QByteArray utf8 = name.toUtf8();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(utf8.constData()), -1, -1, 0);
    // The name is copied, so for a root the subject must already be filled in above.
    X509_set_issuer_name(cert.get(),
                         issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(cert.get()));
    X509* issuerCert = issuer ? issuer : cert.get();
    // Signing comes last because the signature covers the key and the extensions. X509_sign
    // returns the signature's length, hence the test against 0 rather than 1.
    if (X509_set_pubkey(cert.get(), key) != 1 ||
        !addExtension(cert.get(), issuerCert, NID_basic_constraints,
                      ca ? "critical,CA:TRUE" : "critical,CA:FALSE") ||
        !addExtension(cert.get(), issuerCert, NID_key_usage,
                      ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature") ||
        (codeSigning && !addExtension(cert.get(), issuerCert, NID_ext_key_usage, "codeSigning")) ||
        X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) {
        return nullptr;
    }
    return cert;
}

} // namespace

// Defined here so that the header needs no OpenSSL types; the moves and the destructor are
// defaulted below for the same reason, as they need the complete type.
struct DemoCodeSigning::Keys {
    Key rootKey;
    Cert rootCert;
};

DemoCodeSigning::DemoCodeSigning(std::unique_ptr<Keys> keys)
    : _keys(std::move(keys)) {}
DemoCodeSigning::DemoCodeSigning(DemoCodeSigning&&) noexcept = default;
DemoCodeSigning& DemoCodeSigning::operator=(DemoCodeSigning&&) noexcept = default;
DemoCodeSigning::~DemoCodeSigning() = default;

std::optional<DemoCodeSigning> DemoCodeSigning::make() {
    auto keys = std::make_unique<Keys>();
    keys->rootKey.reset(EVP_EC_gen("P-256"));
    if (!keys->rootKey) {
        return std::nullopt;
    }
    keys->rootCert = makeCert(keys->rootKey.get(), kRootName, nullptr, nullptr, true, false, 1);
    if (!keys->rootCert) {
        return std::nullopt;
    }
    return DemoCodeSigning(std::move(keys));
}

QSslCertificate DemoCodeSigning::root() const {
    const Bio pem(BIO_new(BIO_s_mem()));
    if (!pem || PEM_write_bio_X509(pem.get(), _keys->rootCert.get()) != 1) {
        return QSslCertificate();
    }
    char* data = nullptr;
    // `data` points into the BIO's own buffer; the QByteArray copies it before `pem` is freed.
    const long size = BIO_get_mem_data(pem.get(), &data);
    return QSslCertificate(QByteArray(data, int(size)), QSsl::Pem);
}

// A moved-from object has no keys, so neither this nor root() may be called on one.
QByteArray DemoCodeSigning::sign(const QByteArray& content, const QString& publisher, bool trusted,
                                 bool codeSigning, const QString& version) const {
    Key otherRootKey;
    Cert otherRoot;
    X509* issuer = _keys->rootCert.get();
    EVP_PKEY* issuerKey = _keys->rootKey.get();
    // A second root, made for this call only: the signature still matches the content, but its
    // chain doesn't lead to root().
    if (!trusted) {
        otherRootKey.reset(EVP_EC_gen("P-256"));
        otherRoot = otherRootKey ? makeCert(otherRootKey.get(), QStringLiteral("Another root"), nullptr,
                                            nullptr, true, false, 1)
                                 : nullptr;
        if (!otherRoot) {
            return {};
        }
        issuer = otherRoot.get();
        issuerKey = otherRootKey.get();
    }
    const Key key(EVP_EC_gen("P-256"));
    const Cert cert =
        key ? makeCert(key.get(), publisher, issuer, issuerKey, false, codeSigning, 2) : nullptr;
    const Bio data(BIO_new_mem_buf(content.constData(), int(content.size())));
    if (!cert || !data) {
        return {};
    }
    // Binary keeps OpenSSL from translating line endings before hashing; detached leaves the
    // content out of the result.
    const int flags = CMS_BINARY | CMS_DETACHED;
    // Partial leaves the structure open, so that the signer and its attribute can be added before
    // CMS_final. `info` belongs to `cms` and isn't freed separately.
    const Cms cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags | CMS_PARTIAL));
    CMS_SignerInfo* info =
        cms ? CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), flags) : nullptr;
    if (!info) {
        return {};
    }
    // Signed attributes are part of what gets signed, so the version has to go in before
    // CMS_final.
    if (!version.isEmpty()) {
        const QByteArray text = version.toUtf8();
        ASN1_OBJECT* oid = OBJ_txt2obj(kInstallerVersionOid, 1);
        const bool added = oid && CMS_signed_add1_attr_by_OBJ(info, oid, V_ASN1_UTF8STRING, text.constData(),
                                                              int(text.size())) == 1;
        ASN1_OBJECT_free(oid);
        if (!added) {
            return {};
        }
    }
    const Bio der(BIO_new(BIO_s_mem()));
    // CMS_final hashes the content and signs; only then is there a complete structure to encode as
    // DER.
    if (CMS_final(cms.get(), data.get(), nullptr, flags) != 1 || !der ||
        i2d_CMS_bio(der.get(), cms.get()) != 1) {
        return {};
    }
    char* bytes = nullptr;
    const long size = BIO_get_mem_data(der.get(), &bytes);
    return QByteArray(bytes, int(size));
}

} // namespace mirvalo
