#include "platform/service_endpoints.h"

#include <QTcpSocket>
#include <QUdpSocket>

namespace mirvalo {

namespace {

// A port nothing listens on right now on any address (the household listens on 127.0.9.x, where
// another world's Tavrin may hold a port that 127.0.0.1 has free), so that a household look-up finds
// silence unless the caller puts a device or a responder there. Bound, never listened on.
quint16 freeTcpPort() {
    QTcpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress) ? probe.localPort()
                                                                                   : quint16(9);
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : quint16(9);
}

} // namespace

ServiceEndpoints ServiceEndpoints::loopback(std::array<quint16, 3> apiPorts, quint16 probePort, bool https) {
    const QString scheme = https ? QStringLiteral("https") : QStringLiteral("http");
    const auto base = [&](quint16 port, const char* prefix) {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(QLatin1String(prefix));
    };
    ServiceEndpoints e;
    e.apiBases = {base(apiPorts[0], "/vpnapi"), base(apiPorts[1], "/wx-data"), base(apiPorts[2], "/q-feed")};
    e.traceV4 = QUrl(QStringLiteral("http://127.0.0.1:%1/cdn-cgi/trace").arg(probePort));
    e.traceV6 = QUrl(QStringLiteral("http://127.0.0.1:%1/cdn-cgi/trace6").arg(probePort));
    e.tcpProbeHost = QStringLiteral("127.0.0.1");
    e.tcpProbeTlsPort = probePort;
    e.tcpProbePlainPort = probePort;
    e.pingPort = probePort;
    e.releaseFeed = QUrl(QStringLiteral("http://127.0.0.1:%1/vpnapi/dl/latest").arg(apiPorts[0]));
    e.releaseListing = QUrl(
        QStringLiteral("http://127.0.0.1:%1/repos/mirvalo/desktop/releases?per_page=5").arg(apiPorts[0]));
    // The support bot's stand-in is a page of the local service; the mail address is reserved.
    e.supportBotLink = QStringLiteral("http://127.0.0.1:%1/support/chat").arg(apiPorts[0]);
    e.supportEmail = QStringLiteral("support@mirvalo.test");
    // Distinct loopback addresses, so that the entry list keeps four members.
    e.entryHost = QStringLiteral("localhost");
    for (size_t i = 0; i < e.fallbackEntries.size(); ++i) {
        e.fallbackEntries[i].ip = QStringLiteral("127.0.0.%1").arg(i + 1);
    }
    // The household network is 127.0.9.0/24; the mDNS responder, when there is one, on 127.0.0.1.
    e.householdAddress = QStringLiteral("127.0.9.1");
    e.householdFallbackPrefix = QStringLiteral("127.0.9");
    e.householdPort = freeTcpPort();
    e.mdnsHost = QStringLiteral("127.0.0.1");
    e.mdnsPort = freeUdpPort();
    return e;
}

} // namespace mirvalo
