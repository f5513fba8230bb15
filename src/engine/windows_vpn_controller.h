#pragma once

#include "engine/core_config.h"
#include "engine/pending_step.h"
#include "engine/route_rules.h"
#include "engine/route_table.h"
#include "engine/tunnel_watchdog.h"
#include "engine/vpn_controller.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace mirvalo {

class ApiDirectory;
class BypassSet;
class CoreSession;
class DeviceId;
class DiagLog;
class EngineCommands;
class EntryDirectory;
class ExitProbes;
class HostResolver;
class JournalStore;
class McoreApi;
class ParentalController;
class RoutingController;
class TunAdapters;

// The Windows VPN engine: fetches the user's configuration, rewrites it, starts the native core and
// its TUN adapter, steers the machine's traffic into the adapter with Windows routes, proves that the
// traffic leaves through the tunnel, and watches the tunnel afterwards.
//
// It composes collaborators that each own one concern and its state: the engine log and system
// commands (EngineCommands), the recovery journal (JournalStore), the native core (CoreSession), the
// core's adapters (TunAdapters), the exit probes and verdicts (ExitProbes),
// the Windows routes (RouteTable) and the bypass set (BypassSet). Its own files:
// windows_vpn_controller.cpp (construction), windows_vpn_connect.cpp (connect and disconnect),
// windows_vpn_config.cpp (the configuration request and rewriting), windows_vpn_recovery.cpp
// (what an earlier run left) and windows_vpn_verify.cpp (exit verification, monitor, watchdog).
//
// Every background step carries the session number of the connect that started it and does nothing
// visible once a disconnect or a new connect has moved the counter.
class WindowsVpnController final : public VpnController {
    Q_OBJECT
public:
    // What the engine works with besides the platform seams; all outlive it.
    struct Deps {
        McoreApi& core;
        ApiDirectory& api;
        DeviceId& deviceId;
        RoutingController& routing;
        ParentalController& parental;
        EntryDirectory& entries;
        HostResolver& resolver;
    };

    static inline const QString& kTunGateway = routes::kTunGateway;
    static constexpr int kRussiaAccessServer = 4;

    WindowsVpnController(Platform platform, Deps deps, DiagLog& diag, QObject* parent = nullptr);
    WindowsVpnController(Platform platform, Deps deps, DiagSink diag, QObject* parent = nullptr);
    ~WindowsVpnController() override;

    QCoro::Task<void> connect(int serverId, bool keepBypass = false) override;
    QCoro::Task<void> disconnect(bool keepBypass = false) override;
    QCoro::Task<void> toggle(int serverId) override;
    QCoro::Task<void> switchTo(int serverId) override;
    // For a sign-out: forgets the account, so that no retry or reconnect brings the tunnel back for
    // it, and takes the tunnel down when anything is up, connecting or armed to come back.
    QCoro::Task<void> disconnectForSignOut();
    // The self-test (windows_vpn_selftest.cpp).
    QCoro::Task<SelfTestReport> checkConnection() override;

    // What the engine holds, for the shell's diagnostics and for tests.
    bool connecting() const { return _connecting; }
    bool connectPending() const { return _connectDone != nullptr; }
    bool bypassActive() const;
    bool retryArmed() const { return _retryTimer != nullptr; }
    std::optional<int> tunIndex() const;
    const std::optional<QString>& exitIp() const { return _exitIp; }
    const std::optional<QString>& entry() const { return _entry; }
    const std::optional<QString>& transport() const { return _transport; }
    bool verified() const { return _verified; }
    int session() const { return _session; }

    // --- Recovery (windows_vpn_recovery.cpp) ---

    // Where the engine records what it puts into the machine's routing; in the folder only an
    // administrator can write, since the next start acts on what it names.
    QString journalPath() const;
    // Undoes what a run that ended without its teardown left in the machine's routing, then clears
    // stale adapters and routes on the tunnel's gateway. A connect waits for it.
    QCoro::Task<> recoverLeftovers();

Q_SIGNALS:
    // A connect or a disconnect moved the session counter: network waits of an older connect end.
    void sessionMoved();

private:
    // --- Configuration (windows_vpn_config.cpp) ---

    QString _confUrl(const QString& uid, int serverId, const QString& deviceId, const QString& base) const;
    // The service's answer turned into what the core receives: the binding of direct traffic, the
    // client's routing, the entry point or pinned server address. When it cannot be given to the core
    // (it cannot be decoded, or the client's rules could not be written while parental control is on),
    // no text and the translated message of why.
    struct PreparedConfig {
        std::optional<QString> text;
        QString refusal;
    };
    QCoro::Task<PreparedConfig> _prepareConfiguration(QString body, int serverId);

    // --- Exit verification and watchdog (windows_vpn_verify.cpp) ---

    // What one verification run found: none as `failure` when traffic passes.
    struct VerifyOutcome {
        std::optional<QString> failure;
        std::optional<QString> exitIp; // the IPv4 seen through the tunnel
        std::optional<QString> exitV6; // the IPv6 seen through the tunnel, when one was asked for
        bool noTraffic = false;        // no external IP at all
        ConnectionEvent::Reason reason = ConnectionEvent::Reason::none; // why it failed
        QString seen;                                                   // the address that failed it
    };
    // Writes the engine's fields only while `session` is current.
    QCoro::Task<VerifyOutcome> _verifyExit(int session);
    QCoro::Task<> _verifyExitInBackground(int session);
    void _startMonitor();
    void _stopMonitor();
    QCoro::Task<> _tick();
    QCoro::Task<> _sessionProbe(int session);
    QCoro::Task<bool> _carriesNow();
    QCoro::Task<> _onSessionDead();
    void _scheduleRetry();
    QCoro::Task<> _reportVerdict(bool ok, std::optional<int> serverId);
    // A verdict naming `node` and, when ok, `exitIp`: those of the session that reached it.
    QCoro::Task<> _postVerdict(bool ok, std::optional<int> serverId, std::optional<QString> node,
                               std::optional<QString> exitIp);

    // --- Connect and disconnect (windows_vpn_connect.cpp) ---

    QCoro::Task<> _autoReconnect(std::optional<int> serverId);
    // Whether a connect or a disconnect moved the counter past `session`.
    bool _cancelled(int session) const { return session != _session; }
    void _scheduleErrorRetry(int serverId);
    QCoro::Task<bool> _abortedDuringConnect(int session);

    // --- The rest of connect and disconnect ---

    // What ended the steps of a connect that run under its failure handler.
    struct ConnectFailure {
        QString text;                       // for the log
        std::optional<HttpResult> response; // a failed service request, for the refusals
    };

    void _make();
    // Appends a line to the engine log and, with `toDiag`, to the diagnostic journal.
    void _log(const QString& text, bool toDiag = true);
    // Removes what `_bringUpRoutes` installed; keeps the bypass set with `keepBypass`.
    QCoro::Task<> _tearDownRoutes(bool keepBypass = false);
    std::shared_ptr<PendingStep> _beginTeardown();
    void _endTeardown(const std::shared_ptr<PendingStep>& step);
    QCoro::Task<std::optional<ConnectFailure>> _connectSteps(int serverId, bool keepBypass, int session);
    // The status `error` with `message`, unless the session was cancelled meanwhile: the disconnect
    // that cancelled it sets the final status.
    void _failConnect(int session, const QString& message, ConnectionEvent::Reason reason);
    // Tells a step of the story: `at`, and the session and server when not given, are filled in.
    void _event(ConnectionEvent event);
    // A fallback taken after a session without traffic; the reconnect that follows carries `reason`.
    void _fallback(ConnectionEvent::Reason reason, const QString& detail = {});
    // The self-test's parts (windows_vpn_selftest.cpp).
    QCoro::Task<SelfTestLine> _checkDns();
    QCoro::Task<SelfTestLine> _checkRoutes();
    QCoro::Task<> _onErrorRetry(int serverId);
    QCoro::Task<> _onWatchdogRetry();
    void _cancelRetry();
    void _armRetry(std::function<void()> fire);
    // Moves the session counter and tells the waits of older connects.
    int _moveSession();
    bool _parentalBlocksNow() const;

    Platform _platform;
    Deps _deps;
    std::unique_ptr<CoreConfig> _config;
    std::unique_ptr<EngineCommands> _commands;
    std::unique_ptr<JournalStore> _journal;
    std::unique_ptr<CoreSession> _core;
    std::unique_ptr<TunAdapters> _adapters;
    std::unique_ptr<RouteTable> _routes;
    std::unique_ptr<BypassSet> _bypass;
    std::unique_ptr<ExitProbes> _probes;

    // Fields of the engine, in the order of their use.
    int _session = 0;
    std::shared_ptr<PendingStep> _connectDone;
    // Teardowns still running (disconnects, a give-up after verification); a connect waits for them.
    QList<std::shared_ptr<PendingStep>> _teardowns;
    std::optional<QString> _sockoptIface;
    bool _connecting = false;
    std::optional<QString> _baseV4;
    std::optional<QString> _baseV6;
    std::optional<QString> _exitIp;
    bool _tier1Used = false;
    bool _tier2Used = false;
    bool _autoReconnecting = false;
    std::optional<QString> _transport;
    bool _noTraffic = false;
    std::optional<QString> _entry;
    std::optional<QString> _retryEntry;
    TunnelWatchdog _watchdog;
    bool _verified = false;
    bool _probing = false;
    bool _ticking = false; // a monitor tick is running
    int _missedReads = 0;
    QTimer* _retryTimer = nullptr;
    int _probeTick = 0;
    QTimer* _monitor = nullptr;
    std::optional<qint64> _lastRx;
    std::optional<qint64> _lastTx;
    std::optional<QDateTime> _lastSample;
    bool _errorRetrying = false;
    int _pingTick = 0;
    bool _russiaAccess = false;
    // Who asked for the next disconnect, and why the engine's own connect runs.
    ConnectionEvent::Reason _disconnectReason = ConnectionEvent::Reason::userAsked;
    ConnectionEvent::Reason _reconnectReason = ConnectionEvent::Reason::none;
    bool _selfTesting = false;
};

} // namespace mirvalo
