#pragma once

#include "demo/demo_code_signing.h"
#include "demo/local_http_server.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <optional>

namespace mirvalo {

// The demo world's releases: what the service's release feed lists, and a download site on https
// (a certificate made at start) with a few-MiB installer signed by the demo's code-signing root and
// sent in paced chunks, so the download's progress shows. The installer is made when the feed or
// the site is first asked for it, not at start. It is never run: the simulated host only records
// its start.
class DemoReleases {
public:
    enum class Mode {
        none,      // nothing newer than the client
        optional,  // a newer release with a signed installer
        mandatory, // the same, and the running version is no longer supported
        broken,    // a newer release whose installer another publisher signed
    };
    static std::optional<Mode> modeFrom(const QString& name);

    // The maker's name the installers carry (and the client expects in the demo).
    static inline const QString kPublisher = QStringLiteral("Mirvalo LLC");
    static constexpr int kInstallerBytes = 3 * 1024 * 1024 + 4321;

    DemoReleases();

    // Opens the https download site.
    bool listen();
    Mode mode() const { return _mode; }
    void setMode(Mode mode);
    // The release offered (cleaned, "1.10.0"); a newer one is offered again at once.
    QString version() const { return _version; }
    void setVersion(const QString& version);

    // The feed's list: a prerelease first, then the release (none in mode none). `pageBase` is
    // where the release pages are.
    QByteArray feed(const QString& pageBase);
    QString installerUrl() const;
    QString installerName() const;
    // The download site's certificate and the code-signing root, both for the client to trust.
    QSslCertificate siteCertificate() const { return _siteCertificate; }
    QSslCertificate signingRoot() const;

    // Paced in chunks of this many bytes, this many milliseconds apart.
    int paceBytes = 64 * 1024;
    int paceMs = 20;

    LocalHttpServer site;

private:
    // The installer and its signature for the mode in force, made on first use.
    const QByteArray& installer();
    const QByteArray& signature();

    Mode _mode = Mode::none;
    QString _version = QStringLiteral("1.10.0");
    QByteArray _installer;
    std::optional<QByteArray> _signature;
    std::optional<DemoCodeSigning> _signing;
    QSslCertificate _siteCertificate;
};

} // namespace mirvalo
