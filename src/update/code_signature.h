#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>

namespace mirvalo {

struct Platform;

// Whether a downloaded installer may run: validly signed, chained to a trusted root, by the
// expected publisher. `reason` says why not.
struct SignatureVerdict {
    bool valid = false;
    QString reason;
    // The signing certificate's name when a signature was found, valid or not.
    QString signer;
    // The installer's own version as the signature vouches for it (its version resource on
    // Windows, the version the detached signature covers elsewhere); empty when it names none.
    QString version;
};

// The check of an installer's code signature, behind a seam: the system's own on Windows, a
// detached signature checked against configured anchors elsewhere (and in tests).
class CodeSignature {
public:
    virtual ~CodeSignature() = default;
    // `assetUrl` is where the file came from; a check that needs more than the file fetches it there.
    virtual QCoro::Task<SignatureVerdict> verify(QString file, QUrl assetUrl) = 0;
};

// The platform's check, for the publisher and anchors of `platform`'s endpoints.
std::unique_ptr<CodeSignature> systemCodeSignature(Platform platform);

} // namespace mirvalo
