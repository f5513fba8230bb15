/*
 * Checks a downloaded file against a detached CMS signature, a set of anchor certificates and two
 * expected names. `verify()` fetches the signature from the file's own address plus ".sig", then
 * runs the static `verifyDetached()` on a pool thread. There the order is the signature over the
 * bytes, the single signer, the chain, the code-signing usage, the publisher and the issuer; the
 * first check that fails returns its reason. OpenSSL objects that must be freed sit mostly in
 * `unique_ptr` aliases, so the early returns release them.
 */
#include "update/cms_code_signature.h"

#include "api/http_call.h"
#include "update/signed_version.h"

#include <QCoroFuture>
#include <QFile>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace mirvalo {

namespace {

// The free function is a template argument, so the pointer carries no state of its own;
// `unique_ptr` does not call it for null.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
// `BIO_free` returns an int, which does not fit the `void` function type `Deleter` takes.
void freeBio(BIO* bio) {
    BIO_free(bio);
}
// Frees the stack and drops one reference to each certificate in it, which matches what
// `CMS_get1_certs` hands out.
void freeCerts(STACK_OF(X509) * certs) {
    sk_X509_pop_free(certs, X509_free);
}
using Bio = std::unique_ptr<BIO, Deleter<BIO, freeBio>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtx = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using Certs = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeCerts>>;

// A signature is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxSignatureBytes = 256 * 1024;

SignatureVerdict refuse(const QString& why) {
    return SignatureVerdict{false, why};
}

Cms readCms(const QByteArray& signature) {
    // The BIO reads the caller's bytes without copying them, which works because it is gone before
    // this function returns.
    const Bio der(BIO_new_mem_buf(signature.constData(), int(signature.size())));
    return Cms(der ? d2i_CMS_bio(der.get(), nullptr) : nullptr);
}

// A name's common name in UTF-8; empty when it has none or more than one.
QString commonName(X509_NAME* subject) {
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    // The second search starts after the first hit, so finding anything means two common names.
    // The empty result then cannot equal the expected name, which `verifyDetached()` requires to
    // be non-empty.
    if (index < 0 || X509_NAME_get_index_by_NID(subject, NID_commonName, index) >= 0) {
        return {};
    }
    // OpenSSL converts whatever string type the certificate uses and allocates the buffer, which
    // has to be freed here. A negative size means the conversion failed.
    unsigned char* utf8 = nullptr;
    const int size =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (size < 0) {
        return {};
    }
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(utf8), size);
    OPENSSL_free(utf8);
    return name;
}

// The installer's version among the signer's signed attributes; empty when there is none.
QString signedVersion(CMS_ContentInfo* cms) {
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    if (infos == nullptr || sk_CMS_SignerInfo_num(infos) != 1) {
        return {};
    }
    CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, 0);
    // The 1 accepts only the dotted numeric form, not a registered name.
    ASN1_OBJECT* oid = OBJ_txt2obj(kInstallerVersionOid, 1);
    if (oid == nullptr) {
        return {};
    }
    const int index = CMS_signed_get_attr_by_OBJ(info, oid, -1);
    ASN1_OBJECT_free(oid);
    X509_ATTRIBUTE* attribute = index >= 0 ? CMS_signed_get_attr(info, index) : nullptr;
    // Asking for the UTF-8 type gives null when the value has another type, so such an attribute
    // counts as no version. The text belongs to the signature and is copied on return.
    const auto* text = attribute ? static_cast<const ASN1_STRING*>(
                                       X509_ATTRIBUTE_get0_data(attribute, 0, V_ASN1_UTF8STRING, nullptr))
                                 : nullptr;
    if (text == nullptr) {
        return {};
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                             ASN1_STRING_length(text));
}

} // namespace

CmsCodeSignature::CmsCodeSignature(Config config)
    : _config(std::move(config)) {}

SignatureVerdict CmsCodeSignature::verifyDetached(const QString& file, const QByteArray& signature,
                                                  const QList<QByteArray>& anchorsPem,
                                                  const QString& publisher, const QString& issuer) {
    // An unreadable common name comes back empty, so an empty expected name would match it in the
    // comparisons below.
    if (publisher.isEmpty() || issuer.isEmpty() || anchorsPem.isEmpty()) {
        return refuse(QStringLiteral("no publisher or trust anchor to check against"));
    }
    const Cms cms = readCms(signature);
    // A signature that carries its own content is turned down: the bytes to check are those of the
    // file.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        CMS_is_detached(cms.get()) != 1) {
        return refuse(QStringLiteral("no detached signature"));
    }
    // Binary mode here and `CMS_BINARY` below keep line ends from being translated, so the digest
    // covers the bytes as stored.
    const Bio content(BIO_new_file(QFile::encodeName(file).constData(), "rb"));
    if (!content) {
        return refuse(QStringLiteral("cannot read the file"));
    }
    // The signature over the bytes first; the signer's certificate is judged below, on our terms.
    if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        return refuse(QStringLiteral("the signature does not match the file"));
    }
    // The signers are known only once `CMS_verify` has succeeded, so this cannot move above it.
    // The returned stack is ours but the certificates in it are not, hence the plain
    // `sk_X509_free`, which leaves them alone.
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    const int signerCount = signers ? sk_X509_num(signers) : 0;
    X509* signer = signerCount == 1 ? sk_X509_value(signers, 0) : nullptr; // owned by the signature
    sk_X509_free(signers);
    if (signer == nullptr) {
        return refuse(QStringLiteral("%1 signers instead of one").arg(signerCount));
    }

    const QString signerName = commonName(X509_get_subject_name(signer));
    // From here on the signer's name goes into the refusal too, so the caller can tell who signed
    // the file.
    const auto refuseFrom = [&signerName](const QString& why) {
        SignatureVerdict verdict = refuse(why);
        verdict.signer = signerName;
        return verdict;
    };

    // Only the given anchors go in, not the system's certificates. An entry that does not parse is
    // skipped, and only the first certificate of each entry is read; if none remains, the chain
    // check below fails.
    const Store store(X509_STORE_new());
    for (const QByteArray& pem : anchorsPem) {
        Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
        const Cert anchor(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        if (anchor) {
            X509_STORE_add_cert(store.get(), anchor.get());
        }
    }
    // Certificates shipped inside the signature may serve as links of the chain but cannot end it;
    // that takes an anchor from the store.
    const Certs untrusted(CMS_get1_certs(cms.get()));
    // Declared after the store and the certificates because it points to both and must be
    // destroyed before them.
    const StoreCtx ctx(X509_STORE_CTX_new());
    if (!store || !ctx || X509_STORE_CTX_init(ctx.get(), store.get(), signer, untrusted.get()) != 1) {
        return refuseFrom(QStringLiteral("cannot check the certificate chain"));
    }
    // No other time is set, so validity dates are judged as of now: a signature that passed before
    // is refused once its certificate has expired.
    if (X509_verify_cert(ctx.get()) != 1) {
        return refuseFrom(QStringLiteral("certificate not trusted: %1")
                              .arg(QString::fromLatin1(
                                  X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get())))));
    }
    // Both tests are needed: for a certificate without the extension OpenSSL returns a mask with
    // all bits set, which would pass the second test alone.
    if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) == 0 ||
        (X509_get_extended_key_usage(signer) & XKU_CODE_SIGN) == 0) {
        return refuseFrom(QStringLiteral("not a code-signing certificate"));
    }
    if (signerName != publisher) {
        return refuseFrom(QStringLiteral("signed by \"%1\", not \"%2\"").arg(signerName, publisher));
    }
    const QString issuerName = commonName(X509_get_issuer_name(signer));
    if (issuerName != issuer) {
        return refuseFrom(QStringLiteral("certificate issued by \"%1\", not \"%2\"").arg(issuerName, issuer));
    }
    // A missing version does not change the verdict; the field is just empty.
    SignatureVerdict verdict{true, {}, signerName, signedVersion(cms.get())};
    return verdict;
}

QCoro::Task<SignatureVerdict> CmsCodeSignature::verify(QString file, QUrl assetUrl) {
    QUrl sigUrl = assetUrl;
    // Only the path grows, so a query stays behind it: `/app.exe?x=1` becomes `/app.exe.sig?x=1`.
    sigUrl.setPath(assetUrl.path() + QStringLiteral(".sig"));
    if (sigUrl.scheme() != QLatin1String("https")) {
        co_return refuse(QStringLiteral("signature not on https"));
    }
    // Lives in the coroutine's frame, so it lasts while the request is awaited.
    QNetworkAccessManager client;
    HttpRequest request;
    request.url = sigUrl;
    request.maxBody = kMaxSignatureBytes;
    const HttpResult fetched = co_await performRequest(
        &client, request, HttpTimeouts{_config.connectTimeout, _config.receiveTimeout}, _config.extraCa);
    if (!fetched.ok() || fetched.status() != 200) {
        co_return refuse(
            QStringLiteral("no signature: %1")
                .arg(fetched.error ? fetched.error->kindName() : QString::number(fetched.status())));
    }
    // `_config` is read after the await, so this object must still exist then. The worker gets its
    // own copies of plain values and does not touch the object.
    QList<QByteArray> anchors;
    for (const QSslCertificate& anchor : _config.anchors) {
        anchors.append(anchor.toPem());
    }
    // Reading a large file through the digest is no work for the event loop's thread.
    const QByteArray signature = fetched.body();
    const QString publisher = _config.publisher;
    const QString issuer = _config.issuer;
    QFuture<SignatureVerdict> future =
        QtConcurrent::run(&CmsCodeSignature::verifyDetached, file, signature, anchors, publisher, issuer);
    co_return co_await future;
}

} // namespace mirvalo
