#pragma once

#include "engine/bypass_script.h"
#include "engine/pending_step.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mirvalo {

class EngineCommands;
class HostResolver;
class JournalStore;
class ParentalController;
class RouteTable;
class RoutingController;

// The bypass set: when the core cannot bind direct traffic to the physical adapter, one route per
// direct destination through the physical gateway, laid and removed with netsh scripts, kept across
// a change of country, and judged at the next connect (also after a restart) by the network it was
// laid in.
class BypassSet final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        EngineCommands& commands;
        JournalStore& journal;
        RouteTable& routes;
        RoutingController& routing;
        ParentalController& parental;
        HostResolver& resolver;
    };
    // `session` yields the engine's current session number.
    BypassSet(Platform platform, Deps deps, std::function<int()> session, QObject* parent = nullptr);

    // A set is in place.
    bool active() const { return _active; }

    // Before a connect that does not keep the set: waits for an unfinished removal, then either
    // judges what an earlier run left (`sweep`) or starts removing the previous session's set.
    QCoro::Task<> settleBeforeConnect(bool sweep);
    // Starts laying the set of `session` in the background, through the server route's gateway.
    void startLaying(int session, bool russiaAccess);
    // At a teardown: keeps the set (a change of country) or starts removing it in the background.
    void keepOrStartRemoval(bool keep);
    // Removes the set in place, after waiting for a running addition.
    QCoro::Task<> remove();
    // Deals with a set left by an earlier run: removes it unless it was laid in the current network.
    QCoro::Task<> sweepOrphans();
    // Removes the set an earlier run's journal names, when its removal script is ours.
    QCoro::Task<> undo(QString journalDelFile);
    // Runs one of the scripts with `netsh -f` when it holds only lines of its own form (and, with
    // `expected`, exactly the bytes the engine wrote); otherwise removes it, logs why, and yields none
    // without running anything.
    QCoro::Task<std::optional<CommandResult>> runScript(QString path, bypass::ScriptKind kind,
                                                        std::optional<QByteArray> expected);

private:
    QCoro::Task<> lay(int session, bool russiaAccess);
    QCoro::Task<> runDelFile(QString path);
    QCoro::Task<std::optional<QString>> contextKey();
    // Whether the script must not run; then it is removed and the log says why.
    bool refused(const QString& path, bypass::ScriptKind kind, const std::optional<QByteArray>& expected);
    // A file of the set in the protected folder; empty when there is no such folder.
    QString path(const QString& name) const;
    void startRemoval();

    Platform _platform;
    Deps _deps;
    std::function<int()> _session;

    bool _active = false;
    std::optional<QString> _delFile; // the removal script of the set in place
    bool _leftoverValid = false;     // the set an earlier run left fits the current network
    std::shared_ptr<PendingStep> _adding;
    std::shared_ptr<PendingStep> _removing;
};

} // namespace mirvalo
