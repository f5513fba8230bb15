#include "platform/service_endpoints.h"

namespace mirvalo {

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
    e.releaseListing = QUrl(QStringLiteral("http://127.0.0.1:%1/releases/latest").arg(apiPorts[0]));
    // The support bot's stand-in is a page of the local service; the mail address is reserved.
    e.supportBotLink = QStringLiteral("http://127.0.0.1:%1/support/chat").arg(apiPorts[0]);
    e.supportEmail = QStringLiteral("support@mirvalo.test");
    // Distinct loopback addresses, so that the entry list keeps four members.
    e.entryHost = QStringLiteral("localhost");
    for (size_t i = 0; i < e.fallbackEntries.size(); ++i) {
        e.fallbackEntries[i].ip = QStringLiteral("127.0.0.%1").arg(i + 1);
    }
    return e;
}

} // namespace mirvalo
