#pragma once

#include "demo/simulated_task_scheduler.h"
#include "mcore/mcore_adapter_state.h"
#include "platform/command_runner.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace mirvalo {

// A Windows machine as far as the engine can see it: network adapters, an IPv4/IPv6 route table,
// default routes with metrics, adapter counters, scheduled tasks and the user account. It answers
// the exact commands the engine issues (`route`, `netsh` with arguments and with `-f` scripts, the
// PowerShell queries, `schtasks`, `whoami`) in the shapes the engine parses, and lets a test inject
// faults. The development core's adapter appears when the core reports its TUN up and goes when it
// reports it down.
class SimulatedWindowsHost final : public CommandRunner {
public:
    struct Adapter {
        int ifIndex = 0;
        QString name;
        QString address; // static IPv4 set by netsh, empty until then
        QString dns;
        qint64 receivedBytes = 0;
        qint64 sentBytes = 0;
        bool fromCore = false; // brought up by the core (goes away when the core stops its TUN)
    };
    struct Route {
        QString prefix; // "0.0.0.0/1", "1.2.3.4/32", "::/1"
        QString nextHop;
        int ifIndex = 0;
        int metric = 0;
        bool v6 = false;
    };
    struct Call {
        QString program;
        QStringList arguments;
        QString line() const { return (QStringList{program} + arguments).join(QLatin1Char(' ')); }
    };
    // A scripted answer for every command whose line starts with `prefix` (also matched against a
    // netsh script's own lines).
    struct Fault {
        QString prefix;
        CommandResult result;
        int times = -1; // how many commands it answers; -1: all
    };

    // The physical side: one adapter with a default route through `gateway`.
    static constexpr int kPhysicalIndex = 12;
    static inline const QString kPhysicalGateway = QStringLiteral("192.0.2.1");
    static constexpr int kLoopbackIndex = 1;

    SimulatedWindowsHost();
    ~SimulatedWindowsHost() override;
    SimulatedWindowsHost(const SimulatedWindowsHost&) = delete;
    SimulatedWindowsHost& operator=(const SimulatedWindowsHost&) = delete;

    QCoro::Task<CommandResult> run(QString program, QStringList arguments, CommandOptions options) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;

    // Where the development core's adapter state comes from (the in-process fake or the stand-in
    // library). Without it, no adapter ever appears for the core.
    std::function<std::optional<McoreAdapterState>()> coreState;

    // The model, open to tests.
    QList<Adapter> adapters;
    QList<Route> routes;
    SimulatedTaskScheduler scheduler;
    QString account = QStringLiteral("DEMO-PC\\demo");
    // The Start menu as Get-StartApps lists it: in no order, names in several scripts, one
    // application listed twice under one AppID, and entries that carry no name.
    QList<QPair<QString, QString>> startApps{
        {QStringLiteral("Telegram"), QStringLiteral("Telegram.Desktop")},
        {QStringLiteral("Firefox"), QStringLiteral("308046B0AF4A39CB")},
        {QStringLiteral("Яндекс Браузер"), QStringLiteral("Yandex.Browser")},
        {QStringLiteral("Госуслуги"), QStringLiteral("Gosuslugi.Desktop_8wekyb3d8bbwe!App")},
        {QStringLiteral("Steam"), QStringLiteral("Valve.Steam")},
        {QStringLiteral("Microsoft Edge"), QStringLiteral("MSEdge")},
        {QStringLiteral("Edge (старый ярлык)"), QStringLiteral("MSEdge")},
        {QStringLiteral("Сбербанк Онлайн"), QStringLiteral("Sberbank.Online_q9c3b2k1!App")},
        {QStringLiteral("Discord"), QStringLiteral("com.squirrel.Discord.Discord")},
        {QStringLiteral("Блокнот"), QStringLiteral("Microsoft.WindowsNotepad_8wekyb3d8bbwe!App")},
        {QStringLiteral("Zoom"), QStringLiteral("zoom.us.Zoom Video Meetings")},
        {QStringLiteral("VLC media player"),
         QStringLiteral("{6D809377-6AF0-444B-8957-A3773F02200E}\\VideoLAN\\VLC\\vlc.exe")},
        {QString(), QStringLiteral("Orphan.Shortcut")},
    };

    // The public addresses the outside world sees: the home line's, or the tunnel's exit while
    // ordinary traffic goes into the core's adapter. An empty home IPv6 means the line has none.
    QString homeV4 = QStringLiteral("198.51.100.7");
    QString exitV4 = QStringLiteral("203.0.113.99");
    QString homeV6 = QStringLiteral("2001:db8::7");
    QString visibleV4() const;
    // None while IPv6 is blocked beside the tunnel or the line has no IPv6.
    std::optional<QString> visibleV6() const;

    // A pause in milliseconds before each answer, as a busy machine gives; none when unset.
    std::function<int()> answerDelayMs;

    // Keeps the machine's state (adapters, routes, scheduled tasks) in `path`: read now when the file
    // exists, written whole after every command. A client that ends abruptly and starts again finds the
    // machine as it left it, with the adapter its core had up left behind as a crashed run leaves it.
    // Why the file could not be read, or none.
    std::optional<QString> keepStateIn(const QString& path);
    // What the outside world saw of a machine when its state was last written to `path` by another
    // process: the public IPv4 address, and the IPv6 one unless it was blocked or missing. None when
    // the file cannot be read or holds no such record.
    struct Visible {
        QString v4;
        std::optional<QString> v6;
    };
    static std::optional<Visible> visibleIn(const QString& path);
    // The client's process ended without its teardown: the adapter its core had up stays behind, no
    // longer the core's, and the routes stay with it.
    void clientEnded();
    // Called after each command took effect, with that command (a test ends the client there).
    std::function<void(const Call&)> afterCommand;
    // While set, commands do nothing and fail to start: the client that would issue them has ended.
    bool refuseCommands = false;
    // The core's adapters keep no DNS server whatever netsh sets: names are resolved beside the
    // tunnel, as the self-test's DNS line then shows.
    bool tunnelDnsLeaks = false;

    // Faults.
    QList<Fault> faults;
    QSet<QString> missingPrograms;
    bool adapterNeverAppears = false;
    bool adapterAppearsTwice = false;
    // A new adapter takes the lowest index no adapter holds now, as Windows may give a removed
    // adapter's index to the next one; otherwise every adapter gets a number never used before.
    bool reuseIndexes = false;

    QList<Call> calls;

    // A "Mirvalo…" adapter and a route through 172.19.0.1 left by a crashed run.
    int addStaleAdapter(const QString& name = QStringLiteral("Mirvalo"));
    void addRoute(const QString& prefix, const QString& nextHop, int ifIndex, int metric = 1);
    void fail(const QString& prefix, int exitCode, const QString& err = {}, int times = -1);

    // Looks at the core once more (the engine's commands do it themselves).
    void syncCore();

    // Lines of the recorded calls.
    QStringList lines() const;
    const Adapter* adapter(int ifIndex) const;
    QList<int> tunnelAdapterIndexes() const;
    bool hasRoute(const QString& prefix) const;
    // Whether ordinary IPv4 traffic goes into the core's adapter: both half-space routes through
    // 172.19.0.1 on an adapter the running core owns.
    bool trafficIntoTunnel() const;
    // Whether IPv6 is blocked beside the tunnel.
    bool ipv6Blocked() const;
    // Counts bytes on the core's adapter, as traffic through the tunnel would.
    void countTunnelTraffic(qint64 received, qint64 sent);

private:
    CommandResult dispatch(const Call& call, CommandOptions::Encoding encoding);
    CommandResult route(const QStringList& args);
    CommandResult netsh(const QStringList& args);
    CommandResult netshLine(const QStringList& args);
    CommandResult netshScript(const QString& path);
    CommandResult powershell(const QString& command);
    QString routePrint() const;
    std::optional<CommandResult> scriptedFault(const QString& line);
    void saveState();
    Adapter* findAdapter(int ifIndex);
    void removeAdapter(int ifIndex);
    int newIndex();
    // The interface a route without "if" goes out of: the one that already reaches the gateway.
    int interfaceFor(const QString& gateway) const;

    // Answers that wait outlive nothing: they check this before touching the model.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    qint64 _seenGeneration = 0;
    static constexpr int kFirstAdapterIndex = 40;
    int _nextIndex = kFirstAdapterIndex;
    QString _stateFile;
    QByteArray _savedState; // what the file holds: an unchanged state is not written again
    int _clientEpoch = 0;   // moves when the client ends: its commands still on the way do nothing
};

} // namespace mirvalo
