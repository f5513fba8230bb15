#pragma once

#include "update/code_signature.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <chrono>

namespace mirvalo {

// The signature check where the system has none of its own: a detached CMS (PKCS #7) signature of
// the file, published beside it as the asset's URL + ".sig" and fetched only when asked, verified
// with OpenSSL against the given trust anchors. The signer's certificate must chain to an anchor,
// be meant for code signing, carry the publisher as its common name and be issued by an authority
// of the expected name; the installer's version is a signed attribute of the signature.
class CmsCodeSignature final : public CodeSignature {
public:
    struct Config {
        QString publisher;
        QString issuer;
        QList<QSslCertificate> anchors;
        // For fetching the signature: extra CAs of the transport and its time-outs.
        QList<QSslCertificate> extraCa;
        std::chrono::milliseconds connectTimeout{8000};
        std::chrono::milliseconds receiveTimeout{12000};
    };

    explicit CmsCodeSignature(Config config);
    QCoro::Task<SignatureVerdict> verify(QString file, QUrl assetUrl) override;

    // The check itself, for a signature already at hand (DER). Reads the file; runs on any thread.
    static SignatureVerdict verifyDetached(const QString& file, const QByteArray& signature,
                                           const QList<QByteArray>& anchorsPem, const QString& publisher,
                                           const QString& issuer);

private:
    Config _config;
};

} // namespace mirvalo
