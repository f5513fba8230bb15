#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <array>

namespace mirvalo {

// Every address the client reaches outside the local machine, in one place. The defaults are the
// product's; tests and the demo world point every one of them at 127.0.0.1.
struct ServiceEndpoints {
    // The three API bases in priority order: an HTTPS origin followed by its fixed path prefix.
    std::array<QString, 3> apiBases{
        QStringLiteral("https://api.mirvalo.com/vpnapi"),
        QStringLiteral("https://cdn1.mirvalo.net/wx-data"),
        QStringLiteral("https://static.mirvalo-edge.com/q-feed"),
    };

    // Exit probes: an HTTPS trace on the IPv4 and IPv6 addresses of a public resolver, and plain TCP
    // connections to the IPv4 one.
    QUrl traceV4{QStringLiteral("https://1.1.1.1/cdn-cgi/trace")};
    QUrl traceV6{QStringLiteral("https://[2606:4700:4700::1111]/cdn-cgi/trace")};
    QString tcpProbeHost = QStringLiteral("1.1.1.1");
    quint16 tcpProbeTlsPort = 443;
    quint16 tcpProbePlainPort = 80;
    // The ping times a TCP connection to this port of the server the routes were laid for.
    quint16 pingPort = 443;

    // Release feeds of the update check: the service's own, then the public listing of the
    // client's repository (newest first, five at most). The download page is the feed's folder.
    QUrl releaseFeed{QStringLiteral("https://api.mirvalo.com/vpnapi/dl/latest")};
    QUrl releaseListing{QStringLiteral("https://api.github.com/repos/mirvalo/desktop/releases?per_page=5")};

    // Who must have signed an installer before it runs: the maker's name in the signing
    // certificate's subject, and the name of the authority that issued that certificate (a
    // certificate of the same name from another authority is refused). Where the system's own
    // code-signing check is missing (the stand-in), the signature is checked against these anchors
    // instead of the system's roots.
    QString codeSignPublisher = QStringLiteral("Mirvalo LLC");
    QString codeSignIssuer = QStringLiteral("DigiCert Trusted G4 Code Signing RSA4096 SHA384 2021 CA1");
    QList<QSslCertificate> codeSignAnchors;

    // Entry points. The configurations the service hands out name this host where the client writes
    // the chosen entry point's address; the four built-in entries stand in while no list was fetched.
    struct FallbackEntry {
        QString label;
        QString ip;
        bool autoOnly = false;
    };
    QString entryHost = QStringLiteral("entry.mirvalo.com");
    std::array<FallbackEntry, 4> fallbackEntries{{
        {QStringLiteral("RU5"), QStringLiteral("203.0.113.15"), false},
        {QStringLiteral("Rhea"), QStringLiteral("203.0.113.27"), false},
        {QStringLiteral("RU4"), QStringLiteral("203.0.113.14"), false},
        {QStringLiteral("EU2"), QStringLiteral("198.51.100.42"), true},
    }};

    // The other ways to reach support: the service's support bot in Telegram and its mail address.
    QString supportBotLink = QStringLiteral("https://t.me/MirvaloSupportBot");
    QString supportEmail = QStringLiteral("support@mirvalo.com");

    // The household device: its default address, the /24 swept when the machine has no address of
    // its own, the port it answers HTTP on, and where one-shot mDNS queries go.
    QString householdAddress = QStringLiteral("192.168.9.1");
    QString householdFallbackPrefix = QStringLiteral("192.168.9");
    quint16 householdPort = 80;
    QString mdnsHost = QStringLiteral("224.0.0.251");
    quint16 mdnsPort = 5353;

    // Certificates trusted in addition to the system's (a test CA); empty in the product.
    QList<QSslCertificate> extraCaCertificates;

    // Every address pointed at 127.0.0.1 on the given ports (tests and the demo world).
    static ServiceEndpoints loopback(std::array<quint16, 3> apiPorts, quint16 probePort, bool https = false);
};

} // namespace mirvalo
