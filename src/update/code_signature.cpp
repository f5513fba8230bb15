/*
 * Chooses the installer check at compile time. A Windows build wraps the system's verifier in a
 * class that runs it on a pool thread; another build fills the configuration of the
 * detached-signature check from the platform's endpoints and timings. Callers hold either one
 * through the same base class and await its verdict.
 */
#include "update/code_signature.h"

#include "platform/platform.h"
#include "update/cms_code_signature.h"

#ifdef Q_OS_WIN
#include "platform/win/win_code_signature.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#endif

namespace mirvalo {

#ifdef Q_OS_WIN
namespace {

// The system's own check (Authenticode), off the event loop's thread: it hashes the whole file and
// may ask revocation servers.
class WinCodeSignature final : public CodeSignature {
public:
    WinCodeSignature(QString publisher, QString issuer)
        : _publisher(std::move(publisher))
        , _issuer(std::move(issuer)) {}

    QCoro::Task<SignatureVerdict> verify(QString file, QUrl /*assetUrl*/) override {
        const std::wstring path = file.toStdWString();
        const std::wstring publisher = _publisher.toStdWString();
        const std::wstring issuer = _issuer.toStdWString();
        // The lambda captures its strings by value, so the worker thread reads neither this object
        // nor the coroutine's frame. The reason and the signer come back in the verdict even when
        // the check fails.
        QFuture<SignatureVerdict> future = QtConcurrent::run([path, publisher, issuer] {
            std::wstring reason;
            win::CodeSigner signer;
            const bool valid = win::verifyCodeSignature(path, publisher, issuer, reason, &signer);
            return SignatureVerdict{valid, QString::fromStdWString(reason),
                                    QString::fromStdWString(signer.name),
                                    QString::fromStdWString(signer.version)};
        });
        co_return co_await future;
    }

private:
    QString _publisher;
    QString _issuer;
};

} // namespace
#endif

std::unique_ptr<CodeSignature> systemCodeSignature(Platform platform) {
#ifdef Q_OS_WIN
    return std::make_unique<WinCodeSignature>(platform.endpoints.codeSignPublisher,
                                              platform.endpoints.codeSignIssuer);
#else
    // Publisher and issuer are what the signer's certificate is compared with. The extra CAs and
    // the time-outs serve only the fetching of the signature.
    CmsCodeSignature::Config config;
    config.publisher = platform.endpoints.codeSignPublisher;
    config.issuer = platform.endpoints.codeSignIssuer;
    config.anchors = platform.endpoints.codeSignAnchors;
    config.extraCa = platform.endpoints.extraCaCertificates;
    config.connectTimeout = platform.timing.updateConnectTimeout;
    config.receiveTimeout = platform.timing.updateReceiveTimeout;
    return std::make_unique<CmsCodeSignature>(config);
#endif
}

} // namespace mirvalo
