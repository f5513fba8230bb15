// Cost of one full rewrite of the service's configuration at connect (the routing pass and the entry
// pinning) for a user with 300 sites, every service group and parental control on: on one decoding,
// and as two text-to-text passes. Run with -perf -perfcounter taskclock for CPU time on a shared
// machine.
#include "api/api_directory.h"
#include "demo/local_http_server.h"
#include "engine/core_config.h"
#include "parental/parental_controller.h"
#include "platform/memory_key_value_store.h"
#include "platform/memory_secret_store.h"
#include "routing/routing_controller.h"
#include "routing/routing_services.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QtTest>

using namespace mirvalo;

namespace {

// Three outbounds, the local SOCKS inbound, DNS and the service's own rules, as the service hands
// them out.
const char* const kConfig = R"({
  "log": {"loglevel": "warning", "access": "none"},
  "dns": {"servers": ["1.1.1.1", {"address": "8.8.8.8", "port": 53, "domains": ["geosite:google"]}],
          "queryStrategy": "UseIPv4"},
  "inbounds": [
    {"tag": "socks-in", "listen": "127.0.0.1", "port": 10808, "protocol": "socks",
     "settings": {"auth": "noauth", "udp": false, "ip": "127.0.0.1"},
     "sniffing": {"enabled": false, "destOverride": ["http", "tls"]}}
  ],
  "outbounds": [
    {"tag": "proxy", "protocol": "vless",
     "settings": {"vnext": [{"address": "localhost", "port": 443,
       "users": [{"id": "b831381d-6324-4d53-ad4f-8cda48b30811", "encryption": "none", "flow": "xtls-rprx-vision",
                  "level": 0}]}]},
     "streamSettings": {"network": "tcp", "security": "reality",
       "realitySettings": {"serverName": "www.example.com", "fingerprint": "chrome",
                           "publicKey": "Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw", "shortId": "6ba85179e30d4fc2",
                           "spiderX": "/"}},
     "mux": {"enabled": false, "concurrency": -1}},
    {"tag": "direct", "protocol": "freedom", "settings": {"domainStrategy": "UseIPv4"}},
    {"tag": "block", "protocol": "blackhole", "settings": {"response": {"type": "http"}}}
  ],
  "routing": {"domainStrategy": "AsIs", "rules": [
    {"type": "field", "ip": ["geoip:private"], "outboundTag": "direct"},
    {"type": "field", "domain": ["geosite:category-ads-all"], "outboundTag": "block"}
  ]},
  "policy": {"levels": {"0": {"handshake": 4, "connIdle": 300, "uplinkOnly": 1, "downlinkOnly": 1}}}
})";

} // namespace

class BenchRewrite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneDecoding() { run(true); }
    void twoPasses() { run(false); }

private:
    void run(bool oneDecoding) {
        LocalHttpServer service;
        QVERIFY(service.listen());
        service.route("GET", QStringLiteral("/vpnapi/api/entries"),
                      LocalReply::json(R"({"entries":[{"ip":"10.0.0.1","label":"RU5"},{"ip":"10.0.0.2"}]})"));
        MemoryKeyValueStore settings;
        MemorySecretStore secrets;
        ProcessCommandRunner commands;
        ManualClock clock(QDateTime(QDate(2026, 6, 1), QTime(20, 0), Qt::UTC));
        FakeSystemInfo system;
        const Timing timing;
        const ServiceEndpoints endpoints =
            ServiceEndpoints::loopback({service.port(), service.port(), service.port()}, service.port());
        const Platform platform{settings, secrets, commands, clock, system, timing, endpoints};

        RoutingController routing(settings);
        for (int i = 0; i < 300; ++i) {
            routing.addSite(QStringLiteral("site%1.example.org").arg(i), i % 3 == 0);
        }
        for (const RouteService& s : routeServices()) {
            routing.setService(s.id, true);
        }
        ParentalController parental(settings, clock, timing);
        parental.applyServer(
            QJsonObject{{QStringLiteral("ok"), true},
                        {QStringLiteral("enabled"), true},
                        {QStringLiteral("block_hosts"), QJsonArray{"games.example", "chat.example"}}});
        ApiDirectory api(endpoints, clock, timing);
        EntryDirectory entries(platform, api);
        QCoro::waitFor(entries.refresh()); // the list is fresh for the next five minutes
        SystemHostResolver resolver;
        CoreConfig config(platform, routing, parental, entries, resolver, [](const QString&) {});

        const QString input = QString::fromUtf8(kConfig);
        const std::optional<QString> iface = QStringLiteral("Ethernet");
        std::optional<CoreConfig::Pinned> pinned;
        if (oneDecoding) {
            QBENCHMARK {
                pinned = QCoro::waitFor(config.rewriteForConnect(input, iface, false, std::nullopt, 0));
            }
        } else {
            QBENCHMARK {
                pinned = QCoro::waitFor(config.pinServerIp(
                    config.rewriteRouting(input, iface, false).value_or(QString()), std::nullopt, 0));
            }
        }
        QVERIFY(pinned);
        QCOMPARE(pinned->entry, std::optional<QString>(QStringLiteral("10.0.0.1")));
        QVERIFY(pinned->text.contains(QLatin1String("domain:site299.example.org")));
    }
};

// Provides a core application without a GUI, whose event dispatcher the sockets and waitFor need.
QTEST_GUILESS_MAIN(BenchRewrite)
#include "bench_rewrite.moc"
