// Cost of building the core's routing rules for a user with a very long site list. Run with
// -perf -perfcounter taskclock for CPU time on a shared machine.
#include "parental/parental_controller.h"
#include "platform/memory_key_value_store.h"
#include "routing/routing_controller.h"
#include "routing/routing_rules.h"
#include "routing/routing_services.h"

#include <QJsonArray>
#include <QtTest>

using namespace mirvalo;

class BenchRoutingRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 5,000 user sites typed the way users type them, every service group, parental control on.
    void fiveThousandSites() {
        MemoryKeyValueStore settings;
        ManualClock clock(QDateTime(QDate(2026, 6, 1), QTime(20, 0), Qt::UTC));
        const Timing timing;
        QStringList direct;
        QStringList vpn;
        for (int i = 0; i < 2500; ++i) {
            direct << QStringLiteral("https://Shop%1.example-store.ru/catalog?page=%2").arg(i).arg(i % 7);
            vpn << QStringLiteral("*.media%1.example.com").arg(i);
        }
        settings.setString(RoutingController::kSitesDirectKey,
                           QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(direct)).toJson()));
        settings.setString(RoutingController::kSitesVpnKey,
                           QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(vpn)).toJson()));
        RoutingController routing(settings);
        routing.load();
        for (const RouteService& service : routeServices()) {
            routing.setService(service.id, true);
        }
        ParentalController parental(settings, clock, timing);
        parental.applyServer(
            QJsonObject{{QStringLiteral("ok"), true},
                        {QStringLiteral("enabled"), true},
                        {QStringLiteral("block_hosts"), QJsonArray{"games.example", "chat.example"}}});
        size_t rules = 0;
        QBENCHMARK {
            rules = size_t(buildRoutingRules(routing, parental, false).count);
        }
        QCOMPARE(rules, size_t(11));
    }
};

QTEST_GUILESS_MAIN(BenchRoutingRules)
#include "bench_routing_rules.moc"
