/*
 * Plays the release channel of the demo: a JSON feed of releases, plus a TLS site that hands out
 * the installer and its detached signature. The mode decides what the feed offers and who signs,
 * and the version runs through the tag, the file name and the signed attribute. Installer and
 * signature are built on first use and cached. Changing the mode or version drops only the
 * signature, because the installer's bytes depend on neither.
 */
#include "demo/demo_releases.h"

#include "demo/demo_tls.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mirvalo {

namespace {

// Bytes that look like a program and compress badly, the same on every start.
QByteArray installerBytes(int size) {
    QByteArray bytes("MZ");
    bytes.reserve(size);
    // A xorshift generator: the state must start non-zero, since zero would map to itself forever.
    // The fixed seed keeps the feed's hash the same between starts.
    quint32 x = 0x9E3779B9u;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xFF));
    }
    return bytes;
}

} // namespace

// The match is exact and case-sensitive: "broken" gives a mode, "Broken" gives none.
std::optional<DemoReleases::Mode> DemoReleases::modeFrom(const QString& name) {
    for (const auto& [text, mode] :
         {std::pair{"none", Mode::none}, std::pair{"optional", Mode::optional},
          std::pair{"mandatory", Mode::mandatory}, std::pair{"broken", Mode::broken}}) {
        if (name == QLatin1String(text)) {
            return mode;
        }
    }
    return std::nullopt;
}

DemoReleases::DemoReleases()
    : _signing(DemoCodeSigning::make()) {
    site.setRecordLimit(50);
    // The handler captures `this`, so the object must stay at its address while the site can
    // answer.
    site.setFallback([this](const LocalRequest& request) {
        // Worked out per request, so it follows setVersion(): after a change from 1.2.0 to 1.3.0,
        // the 1.2.0 path gets the 404.
        const QString path = QStringLiteral("/dl/") + installerName();
        if (request.path == path + QStringLiteral(".sig")) {
            LocalReply reply;
            reply.body = signature();
            reply.contentType = "application/pkcs7-signature";
            return reply;
        }
        if (request.path != path) {
            return LocalReply::json(R"({"detail":"not found"})", 404);
        }
        LocalReply reply;
        reply.body = installer();
        reply.contentType = "application/octet-stream";
        reply.fault = LocalReply::Fault::Drip;
        // The pace is read when the request arrives, so a change applies to the next download.
        reply.dripBytes = paceBytes;
        reply.delayMs = paceMs;
        return reply;
    });
}

bool DemoReleases::listen() {
    const std::optional<QSslConfiguration> tls = selfSignedLoopbackTls();
    if (!tls || !site.listen(0, tls)) {
        return false;
    }
    // Stored only once the site listens; a failed call leaves the previous certificate in place.
    _siteCertificate = tls->localCertificate();
    return true;
}

// The publisher's name in the signature depends on the mode, so a cached signature can't outlive a
// change.
void DemoReleases::setMode(Mode mode) {
    _mode = mode;
    _signature.reset();
}

void DemoReleases::setVersion(const QString& version) {
    _version = version;
    _signature.reset(); // signed again, for this version, when next asked for
}

// installerBytes() returns at least the two leading bytes, so an empty array can only mean "not
// built yet".
const QByteArray& DemoReleases::installer() {
    if (_installer.isEmpty()) {
        _installer = installerBytes(kInstallerBytes);
    }
    return _installer;
}

// The optional tells "not made yet" from "made, but empty": a failed signing is cached as empty
// until the mode or version is set again. In broken mode the signature still matches the installer
// and chains to the demo root; only the publisher's name differs.
const QByteArray& DemoReleases::signature() {
    if (!_signature) {
        // The signature vouches for the installer's own version too.
        _signature =
            _signing ? _signing->sign(installer(),
                                      _mode == Mode::broken ? QStringLiteral("Someone Else Ltd") : kPublisher,
                                      true, true, _version)
                     : QByteArray();
    }
    return *_signature;
}

QSslCertificate DemoReleases::signingRoot() const {
    return _signing ? _signing->root() : QSslCertificate();
}

// Both the site's handler and the feed's URL use this name, which keeps the advertised link and
// the served path in step. Version 1.2.0 gives "Mirvalo-Setup-1.2.0.exe".
QString DemoReleases::installerName() const {
    return QStringLiteral("Mirvalo-Setup-%1.exe").arg(_version);
}

QString DemoReleases::installerUrl() const {
    return site.origin() + QStringLiteral("/dl/") + installerName();
}

// Without an update the feed still lists one release, v0.0.1 with no assets, rather than an empty
// array. Optional and broken produce the same feed, as their difference lies in the signature
// alone.
QByteArray DemoReleases::feed(const QString& pageBase) {
    if (_mode == Mode::none) {
        return QJsonDocument(
                   QJsonArray{QJsonObject{{"tag_name", "v0.0.1"},
                                          {"prerelease", false},
                                          {"html_url", pageBase + QStringLiteral("/releases/latest")},
                                          {"assets", QJsonArray{}}}})
            .toJson(QJsonDocument::Compact);
    }
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(installer(), QCryptographicHash::Sha256).toHex());
    QJsonObject release{{"tag_name", QStringLiteral("v") + _version},
                        {"name", QStringLiteral("Mirvalo ") + _version},
                        {"prerelease", false},
                        {"html_url", pageBase + QStringLiteral("/releases/v") + _version},
                        {"assets", QJsonArray{QJsonObject{{"name", installerName()},
                                                          {"browser_download_url", installerUrl()},
                                                          {"size", installer().size()},
                                                          {"sha256", sha}}}}};
    // The minimum equals the offered version, so every older client falls below it.
    if (_mode == Mode::mandatory) {
        release.insert("min_supported_version", _version);
    }
    // Listed first and with the higher number, so a client that ignores the "prerelease" flag
    // would pick this entry, which has nothing to download.
    const QJsonObject prerelease{{"tag_name", QStringLiteral("v99.0.0-beta.1")},
                                 {"prerelease", true},
                                 {"html_url", pageBase + QStringLiteral("/releases/beta")},
                                 {"assets", QJsonArray{}}};
    return QJsonDocument(QJsonArray{prerelease, release}).toJson(QJsonDocument::Compact);
}

} // namespace mirvalo
