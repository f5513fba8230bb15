// How the cost of the site lists grows with their length, at 1x, 10x and 100x a base size: adding
// a site one at a time to a list that long (goal: the same cost per site at every size; beside it
// the length of the text each write stores), building
// the routing rules (goal: 100x the sites at most 110x the cost), the routing pass of the
// configuration rewrite and the bypass set's files (goal: linear, at most 110x). The cost is the
// thread's CPU time (a shared machine's other work is left out), the least of a few repetitions;
// beside the rules goes the peak of memory they took.
//
//   bench_growth [--tiny] [--only adding|rules|rewrite|bypass]
//   --tiny: sizes a hundredth as large, one repetition (CI)
#include "api/api_directory.h"
#include "engine/bypass_script.h"
#include "engine/core_config.h"
#include "engine/windows_vpn_controller.h"
#include "parental/parental_controller.h"
#include "platform/memory_key_value_store.h"
#include "platform/memory_secret_store.h"
#include "routing/routing_controller.h"
#include "routing/routing_rules.h"
#include "routing/routing_services.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <thread>

using namespace mirvalo;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The least CPU time of `repeat` runs of `work`, after `prepare` (not counted) before each.
double leastMs(int repeat, const std::function<void()>& prepare, const std::function<void()>& work) {
    double least = 1e300;
    for (int i = 0; i < repeat; ++i) {
        prepare();
        const double before = threadCpuMs();
        work();
        least = std::min(least, threadCpuMs() - before);
    }
    return least;
}

// Bytes the allocator has handed out and not had back.
qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The most memory in use while `work` runs, above what was in use before, in MiB: read every
// millisecond by a thread of its own.
double peakMiB(const std::function<void()>& work) {
    const qint64 before = heapInUse();
    std::atomic<bool> done{false};
    std::atomic<qint64> most{before};
    std::thread watch([&] {
        while (!done) {
            most = std::max<qint64>(most, heapInUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done = true;
    watch.join();
    return double(most - before) / (1024 * 1024);
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
               : QStringLiteral("?");
}

QString storedList(const QStringList& list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// `count` sites typed the way users type them, half direct, half through the VPN, stored.
void storeSites(MemoryKeyValueStore& settings, int count) {
    QStringList direct;
    QStringList vpn;
    for (int i = 0; i < count / 2; ++i) {
        direct << QStringLiteral("https://Shop%1.example-store.ru/catalog?page=%2").arg(i).arg(i % 7);
        vpn << QStringLiteral("*.media%1.example.com").arg(i);
    }
    settings.setString(RoutingController::kSitesDirectKey, storedList(direct));
    settings.setString(RoutingController::kSitesVpnKey, storedList(vpn));
}

struct World {
    MemoryKeyValueStore settings;
    ManualClock clock{QDateTime(QDate(2026, 6, 1), QTime(20, 0), Qt::UTC)};
    const Timing timing;
    RoutingController routing{settings};
    ParentalController parental{settings, clock, timing};

    explicit World(int sites) {
        storeSites(settings, sites);
        routing.load();
        for (const RouteService& service : routeServices())
            routing.setService(service.id, true);
        parental.applyServer(
            QJsonObject{{QStringLiteral("ok"), true},
                        {QStringLiteral("enabled"), true},
                        {QStringLiteral("block_hosts"), QJsonArray{"games.example", "chat.example"}}});
    }
};

// One line per size and the verdict: `costs` at 1x, 10x and 100x.
bool report(const char* what, const char* unit, const std::vector<int>& sizes,
            const std::vector<double>& costs, double goal, const char* goalText) {
    std::printf("%s\n", what);
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::printf("  %3dx  %8d  %10.3f %s  ratio %7.2f\n", int(sizes[i] / sizes[0]), sizes[i], costs[i],
                    unit, costs[i] / costs[0]);
    }
    const double ratio = costs.back() / costs.front();
    const bool met = ratio <= goal;
    std::printf("  100x the size: %.2f x the cost (goal <= %.2f, %s): %s\n", ratio, goal, goalText,
                met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool tiny = app.arguments().contains(QStringLiteral("--tiny"));
    // --only adding|rules|rewrite|bypass: that part alone (for a profiler).
    const qsizetype onlyAt = app.arguments().indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? app.arguments().value(onlyAt + 1) : QString();
    const auto runs = [&only](const char* part) { return only.isEmpty() || only == QLatin1String(part); };
    const int scale = tiny ? 100 : 1;
    const int repeat = tiny ? 1 : 5;
    std::printf("growth at 1x, 10x, 100x%s; machine load (1, 5, 15 min): %s\n", tiny ? " (tiny sizes)" : "",
                qPrintable(loadAverage()));
    bool all = true;

    if (runs("adding")) {
        // 200 new sites, one at a time, each stored at once, to lists of 3,000, 30,000 and 300,000.
        // A list is stored in pieces: a write hands the store the last piece's text alone.
        const std::vector<int> sizes{3000 / scale, 30000 / scale, 300000 / scale};
        constexpr int kAdded = 200;
        std::vector<double> costs;
        std::vector<qsizetype> written;
        for (const int size : sizes) {
            std::unique_ptr<World> world;
            const double ms = leastMs(
                repeat,
                [&] {
                    world = std::make_unique<World>(size);
                    // The first write after start encodes each list's last piece once; every later
                    // one extends it.
                    world->routing.addSite(QStringLiteral("first.example.net"), true);
                    world->routing.addSite(QStringLiteral("first.example.org"), false);
                },
                [&] {
                    for (int i = 0; i < kAdded; ++i)
                        world->routing.addSite(QStringLiteral("new%1.example.net").arg(i), i % 2 == 0);
                });
            costs.push_back(ms * 1000 / kAdded);
            // The text the last write handed the store.
            qsizetype longest = 0;
            for (int piece = 0;; ++piece) {
                const auto text =
                    world->settings.string(SiteList::pieceKey(RoutingController::kSitesDirectKey, piece));
                if (!text) {
                    break;
                }
                longest = text->size();
            }
            written.push_back(longest);
        }
        all = report("adding one site, storing the list it went to", "us/site", sizes, costs, 1.5,
                     "the same per site") &&
              all;
        std::printf("  text of the last write (the list's last piece): %lld, %lld, %lld characters\n",
                    qlonglong(written[0]), qlonglong(written[1]), qlonglong(written[2]));
    }
    if (runs("rules")) {
        const std::vector<int> sizes{5000 / scale, 50000 / scale, 500000 / scale};
        std::vector<double> costs;
        std::vector<double> peaks;
        for (const int size : sizes) {
            World world(size);
            size_t rules = 0;
            costs.push_back(leastMs(
                repeat, [] {},
                [&] { rules = size_t(buildRoutingRules(world.routing, world.parental, false).count); }));
            const double peak = peakMiB([&] { buildRoutingRules(world.routing, world.parental, false); });
            peaks.push_back(peak);
            if (rules != 11) {
                std::fprintf(stderr, "%zu rules, not 11\n", rules);
                return 1;
            }
        }
        all = report("building the routing rules", "ms", sizes, costs, 1.1 * 100, "at most 110x") && all;
        std::printf("  memory the build took at its peak, 1x, 10x, 100x: %s MiB\n",
                    qPrintable(QStringLiteral("%1, %2, %3")
                                   .arg(peaks[0], 0, 'f', 1)
                                   .arg(peaks[1], 0, 'f', 1)
                                   .arg(peaks[2], 0, 'f', 1)));
    }
    if (runs("rewrite")) {
        // The routing pass of the rewrite at connect, with 300, 3,000 and 30,000 sites.
        const std::vector<int> sizes{std::max(3, 300 / scale), 3000 / scale, 30000 / scale};
        std::vector<double> costs;
        for (const int size : sizes) {
            World world(size);
            MemorySecretStore secrets;
            ProcessCommandRunner commands;
            FakeSystemInfo system;
            const ServiceEndpoints endpoints;
            const Platform platform{world.settings, secrets,      commands, world.clock,
                                    system,         world.timing, endpoints};
            ApiDirectory api(endpoints, world.clock, world.timing);
            EntryDirectory entries(platform, api);
            SystemHostResolver resolver;
            CoreConfig config(platform, world.routing, world.parental, entries, resolver,
                              [](const QString&) {});
            const QString input = QStringLiteral(
                R"({"inbounds":[{"tag":"socks-in","listen":"127.0.0.1","port":10808,"protocol":"socks"}],)"
                R"("outbounds":[{"tag":"proxy","protocol":"vless"},{"tag":"direct","protocol":"freedom"}],)"
                R"("routing":{"rules":[{"type":"field","ip":["geoip:private"],"outboundTag":"direct"}]}})");
            const std::optional<QString> iface = QStringLiteral("Ethernet");
            QString out;
            costs.push_back(leastMs(
                repeat, [] {},
                [&] { out = config.rewriteRouting(input, iface, false).value_or(QString()); }));
            if (!out.contains(QLatin1String("media0.example.com"))) {
                std::fprintf(stderr, "the rewrite lost the sites\n");
                return 1;
            }
        }
        all = report("the routing pass of the rewrite", "ms", sizes, costs, 1.1 * 100,
                     "linear, at most 110x") &&
              all;
    }
    if (runs("bypass")) {
        // The bypass set's netsh scripts and context file, 2,000, 20,000 and 200,000 prefixes.
        const std::vector<int> sizes{2000 / scale, 20000 / scale, 200000 / scale};
        std::vector<double> costs;
        QTemporaryDir dir;
        for (const int size : sizes) {
            QStringList prefixes;
            for (int i = 0; i < size; ++i)
                prefixes
                    << QStringLiteral("%1.%2.%3.0/24").arg(5 + i / 65536).arg((i / 256) % 256).arg(i % 256);
            costs.push_back(leastMs(
                repeat, [] {},
                [&] {
                    if (bypass::writeFiles(dir.path(), prefixes, 12, QStringLiteral("192.0.2.1"),
                                           QStringLiteral("smart")))
                        std::fprintf(stderr, "the bypass files were not written\n");
                }));
        }
        all = report("writing the bypass set", "ms", sizes, costs, 1.1 * 100, "linear, at most 110x") && all;
    }
    std::printf("summary: %s\n", all ? "every goal met" : "a goal MISSED");
    return 0;
}
