// Frames of the routing screen with 5,000 sites in each list, in an offscreen window: scrolling the
// sites tab, adding and removing a site, switching tabs, and searching 5,000 applications in the
// picker. Each input is timed from just before it is applied to the end of the frame that shows
// it; the report counts frames over 16 ms and the worst one, as the median of three rounds. Chips
// are made between frames: beside the opening of the sites tab goes the time until every chip line
// in view is shown, and the frames on the way. Goal: the sites tab opens in under 16 ms in every
// round.
//
//   bench_routing_screen [rounds]
#include "routing/routing_controller.h"
#include "support/test_platform.h"
#include "theme/text_styles.h"
#include "ui/qml_ui.h"
#include "ui/screens/app_picker_model.h"
#include "ui/screens/routing_screen_model.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

// Shows the routing screen in a Qt Quick window and times each input until the next frame swap.
// The main function fills a controller with the sites, creates the screen from inline QML,
// attaches its models and runs the scripted rounds. In a round, each input goes through
// Bench::frame and its result is filed under a scenario name; main then gathers the tallies by
// name and prints medians. The macro pulls in the static QML plugin that the inline import relies
// on.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;

namespace {

constexpr double kBudgetMs = 16.0;

// One scenario's figures within one round. Both worst values describe the same frame, so
// worstCpuMs is not necessarily the highest CPU time seen.
struct Tally {
    int frames = 0;
    int over = 0;
    double worstMs = 0;
    // The processor time the worst frame took, which a loaded machine does not stretch.
    double worstCpuMs = 0;
};

// Sums the CPU time of all threads in the process, so a frame's figure can exceed its wall time:
// two threads busy for 10 ms each add 20 ms.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Frame {
    double ms = 0;
    double cpuMs = 0;
};

class Bench {
public:
    explicit Bench(QQuickWindow& window)
        : _window(window) {}

    // Applies one input and waits for the frame that shows it; the time from input to frame end.
    Frame frame(const std::function<void()>& input) {
        QEventLoop loop;
        // Connected before the input is applied, so its frame cannot be missed. The loop is the
        // receiver and lives on this thread, so a swap signalled from the render thread arrives as
        // a queued quit.
        const auto swapped =
            QObject::connect(&_window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        // Caps the wait: if no swap comes, the input is recorded as a frame of about 3,000 ms. The
        // loop is the timer's context, so destroying the loop cancels a pending timeout.
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        const double cpuStart = cpuMs();
        QElapsedTimer timer;
        timer.start();
        input();
        // Asks for a frame even when the input changed nothing visible; otherwise such a step
        // would wait for the timeout.
        _window.update();
        loop.exec();
        QObject::disconnect(swapped);
        return Frame{double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpuStart};
    }

    void record(const char* scenario, Frame frame) {
        // The first use of a name creates a zeroed tally. Steps that share a name share a row, so
        // the text must match exactly.
        Tally& t = tallies[scenario];
        ++t.frames;
        t.over += frame.ms > kBudgetMs ? 1 : 0;
        if (frame.ms > t.worstMs) {
            t.worstMs = frame.ms;
            t.worstCpuMs = frame.cpuMs;
        }
    }

    // Lets pending work settle between scenarios.
    static void settle(int ms) {
        // Keeps handling events while it waits, which a plain sleep would not do.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::map<std::string, Tally> tallies;

private:
    QQuickWindow& _window;
};

// Chip lines in view whose chips are still being made.
int pendingChipLines(QQuickItem* item, QQuickItem& list) {
    int pending = 0;
    if (item->objectName() == QLatin1String("chipLine") && item->property("active").toBool() &&
        item->property("status").toInt() != 1) {
        const qreal y = item->mapToItem(&list, QPointF(0, 0)).y();
        pending += y + item->height() > 0 && y < list.height() ? 1 : 0;
    }
    for (QQuickItem* child : item->childItems()) {
        pending += pendingChipLines(child, list);
    }
    return pending;
}

// Builds the JSON list of applications, numbered from zero: a count of 5,000 ends at "Application
// 4999", so the "application 4321" typed in the search exists.
QString startApps(int count) {
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{
            {QStringLiteral("Name"), QStringLiteral("Application %1").arg(i)},
            {QStringLiteral("AppID"), QStringLiteral("Vendor%1.Product_8wekyb3d8bbwe!App").arg(i)}});
    }
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

void round(Bench& bench, RoutingScreenModel& vm, AppPickerModel& picker, QQuickItem& list,
           RoutingController& routing) {
    QElapsedTimer opened;
    opened.start();
    bench.record("open the sites tab", bench.frame([&vm] { vm.setTab(RoutingScreenModel::Sites); }));
    for (int i = 0; i < 200 && pendingChipLines(&list, list) > 0; ++i) {
        bench.record("frames as chips come", bench.frame([] {}));
    }
    bench.record("chips in view shown", Frame{double(opened.nsecsElapsed()) / 1e6, 0});
    bench.settle(100);
    // A fast drag down through the first list and into the second, then back up.
    for (int i = 0; i < 150; ++i) {
        bench.record("scroll the sites tab", bench.frame([&list] {
            list.setProperty("contentY", list.property("contentY").toReal() + 90);
        }));
    }
    for (int i = 0; i < 60; ++i) {
        bench.record("scroll the sites tab", bench.frame([&list] {
            list.setProperty("contentY", list.property("contentY").toReal() - 150);
        }));
    }
    for (int i = 0; i < 10; ++i) {
        const QString site = QStringLiteral("added%1.example.net").arg(i);
        bench.record("add a site", bench.frame([&vm, &site] {
            vm.setVpnInput(site);
            vm.addSite(true);
        }));
        bench.record("remove a site",
                     bench.frame([&vm, &site] { vm.removeChip(QStringLiteral("sitesVpn"), site); }));
        // A chip in the middle of the direct list: every line after it flows again.
        const QString middle = routing.sitesDirect().at(2500);
        bench.record("remove a site",
                     bench.frame([&vm, &middle] { vm.removeChip(QStringLiteral("sitesDirect"), middle); }));
        bench.record("add a site", bench.frame([&vm, &middle] {
            vm.setDirectInput(middle);
            vm.addSite(false);
        }));
    }
    for (int i = 0; i < 5; ++i) {
        for (const int tab :
             {RoutingScreenModel::Apps, RoutingScreenModel::Services, RoutingScreenModel::Sites}) {
            bench.record("switch tabs", bench.frame([&vm, tab] { vm.setTab(tab); }));
        }
    }
    vm.setTab(RoutingScreenModel::Apps);
    bench.settle(100);
    // The recording runner answers at once: the sheet may be asked for before open() returns.
    bool ready = false;
    QEventLoop listed;
    const auto asked = QObject::connect(&picker, &AppPickerModel::sheetRequested, &listed, [&ready, &listed] {
        ready = true;
        listed.quit();
    });
    picker.open();
    if (!ready) {
        listed.exec();
    }
    QObject::disconnect(asked);
    bench.settle(300);
    const QString typed = QStringLiteral("application 4321");
    for (int n = 1; n <= typed.size(); ++n) {
        bench.record("search 5,000 apps",
                     bench.frame([&picker, &typed, n] { picker.setSearch(typed.left(n)); }));
    }
    for (int n = typed.size() - 1; n >= 0; --n) {
        bench.record("search 5,000 apps",
                     bench.frame([&picker, &typed, n] { picker.setSearch(typed.left(n)); }));
    }
    picker.setProperty("sheetOpen", false);
    QObject* sheet = list.window()->contentItem()->findChild<QObject*>(QStringLiteral("appPicker"));
    if (sheet) {
        QMetaObject::invokeMethod(sheet, "close");
    }
    bench.settle(300);
    list.setProperty("contentY", 0);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    registerMirvaloFonts();
    QGuiApplication::setFont(mUiFont(14));
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;

    test::QmlUi ui(false, QStringLiteral("en"));
    RoutingController routing(ui.tp.settings);
    QStringList vpn;
    QStringList direct;
    for (int i = 0; i < 5000; ++i) {
        vpn << QStringLiteral("media%1.example.com").arg(i);
        direct << QStringLiteral("https://shop%1.example-store.ru/catalog").arg(i);
    }
    routing.addSites(vpn, true);
    routing.addSites(direct, false);
    ui.tp.timing = Timing();
    ui.tp.commands.answer(AppPickerModel::kProgram, test::RecordingCommandRunner::exited(0, startApps(5000)));

    QQuickWindow window;
    window.resize(420, 760);
    QQmlEngine engine;
    // As the application's engine has it: what is made asynchronously is made between frames.
    engine.setIncubationController(window.incubationController());
    const std::unique_ptr<QObject> object =
        test::createInlineQml(engine, "import QtQuick\nimport Mirvalo\nRoutingScreen {}\n");
    auto* page = qobject_cast<QQuickItem*>(object.get());
    if (!page) {
        return 1;
    }
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    auto* vm = page->findChild<RoutingScreenModel*>();
    auto* picker = page->findChild<AppPickerModel*>();
    auto* list = page->findChild<QQuickItem*>(QStringLiteral("routingList"));
    if (!vm || !picker || !list) {
        std::fputs("the routing screen is missing a part\n", stderr);
        return 1;
    }
    vm->attach(&routing);
    picker->attach(&routing, &ui.tp.commands, &ui.tp.timing);
    window.show();
    Bench::settle(500);

    std::map<std::string, std::vector<Tally>> results;
    for (int r = 0; r < rounds; ++r) {
        Bench bench(window);
        round(bench, *vm, *picker, *list, routing);
        for (const auto& [name, tally] : bench.tallies) {
            results[name].push_back(tally);
        }
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%-22s %7s %12s %10s %14s\n", "scenario", "frames", "over 16 ms", "worst ms", "its CPU ms");
    for (auto& [name, tallies] : results) {
        std::vector<int> over;
        std::vector<std::pair<double, double>> worst;
        for (const Tally& t : tallies) {
            over.push_back(t.over);
            worst.emplace_back(t.worstMs, t.worstCpuMs);
        }
        std::sort(over.begin(), over.end());
        std::sort(worst.begin(), worst.end());
        const auto& [ms, cpu] = worst[worst.size() / 2];
        std::printf("%-22s %7d %12d %10.1f %14.1f\n", name.c_str(), tallies.front().frames,
                    over[over.size() / 2], ms, cpu);
    }
    std::printf("(median of %d rounds; load average %.1f on %d cores)\n", rounds, load[0],
                QThread::idealThreadCount());
    QString each;
    int over = 0;
    for (const Tally& t : results["open the sites tab"]) {
        each += QStringLiteral("%1%2").arg(each.isEmpty() ? "" : ", ").arg(t.worstMs, 0, 'f', 1);
        over += t.worstMs > kBudgetMs ? 1 : 0;
    }
    std::printf("goal: open the sites tab (5,000 sites a list) under 16 ms in every round: %s ms; %d of %d "
                "over: %s\n",
                qPrintable(each), over, rounds, over == 0 ? "met" : "MISSED");
    return 0;
}
