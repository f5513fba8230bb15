#pragma once

#include "engine/recovery_journal.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirvalo {

class CoreConfig;
class EngineCommands;
class JournalStore;
class TunAdapters;

// The next hop and interface of the best physical default route.
struct OutboundPath {
    QString gateway;
    int index = 0;
};

// The Windows routes that steer the machine's traffic into the tunnel: the adapter's address and DNS
// server, the host route to the server through the physical gateway, the two half-space routes and
// the IPv6 block. Each is in the recovery journal before it is made, so that a run that ends
// anywhere can be undone.
class RouteTable final : public QObject {
    Q_OBJECT
public:
    RouteTable(Platform platform, EngineCommands& commands, JournalStore& journal, TunAdapters& adapters,
               CoreConfig& config, QObject* parent = nullptr);

    // The best physical default route, never the tunnel's own; none when there is none.
    QCoro::Task<std::optional<OutboundPath>> outboundPath();

    // Installs everything for `configuration`'s server on the own adapter. None on success, else
    // the message to show; what was installed stays for `removeTunnelRoutes`/`removeServerRoute`.
    QCoro::Task<std::optional<QString>> bringUp(QString configuration);
    // The half-space routes and the IPv6 block, when installed.
    QCoro::Task<> removeTunnelRoutes();
    // The host route to the server, when installed.
    QCoro::Task<> removeServerRoute();
    // Removes the routes a journal of an earlier run names, logging each.
    QCoro::Task<> undo(RecoveryJournal left);

    // The server IP of the last bring-up, as routed and reported to the service.
    const std::optional<QString>& node() const { return _node; }
    // The server's host route while installed.
    const std::optional<QString>& routedServerIp() const { return _routedServerIp; }
    const std::optional<QString>& routedGateway() const { return _routedGateway; }
    // The networks of the half-space routes and whether the IPv6 block is in, while installed.
    const QStringList& splitRoutes() const { return _splitRoutes; }
    bool v6Blocked() const { return _v6Blocked; }

private:
    Platform _platform;
    EngineCommands& _commands;
    JournalStore& _journal;
    TunAdapters& _adapters;
    CoreConfig& _config;

    std::optional<QString> _routedServerIp;
    std::optional<QString> _routedGateway;
    QStringList _splitRoutes;
    bool _v6Blocked = false;
    std::optional<QString> _node;
};

} // namespace mirvalo
