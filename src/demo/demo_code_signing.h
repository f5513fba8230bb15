#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <memory>
#include <optional>

namespace mirvalo {

// A code-signing authority made at run time, for the demo world and the tests: a root certificate
// and publishers under it that sign files with detached CMS signatures. Nothing of it ships.
class DemoCodeSigning {
public:
    // A fresh root; none when OpenSSL cannot make one.
    static std::optional<DemoCodeSigning> make();

    DemoCodeSigning(DemoCodeSigning&&) noexcept;
    DemoCodeSigning& operator=(DemoCodeSigning&&) noexcept;
    ~DemoCodeSigning();

    // The root to trust.
    QSslCertificate root() const;

    // A detached DER signature of `content` by a publisher named `publisher` under this root (or
    // under a root of its own when `trusted` is false); `codeSigning` false leaves the code-signing
    // usage out of its certificate. A non-empty `version` goes into the signature as the signed
    // attribute the client reads as the installer's own version. Empty when it cannot be made.
    QByteArray sign(const QByteArray& content, const QString& publisher, bool trusted = true,
                    bool codeSigning = true, const QString& version = {}) const;
    // The root's name, the issuer of every trusted publisher's certificate.
    static inline const QString kRootName = QStringLiteral("Mirvalo demo code-signing root");

private:
    struct Keys;
    explicit DemoCodeSigning(std::unique_ptr<Keys> keys);
    std::unique_ptr<Keys> _keys;
};

} // namespace mirvalo
