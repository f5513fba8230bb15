#pragma once

#include "platform/platform.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <optional>

namespace mirvalo {

class EngineCommands;

// The core's TUN adapters ("Mirvalo…"): which one is this session's own, and the removal of those and
// of the routes that earlier runs left.
class TunAdapters final : public QObject {
    Q_OBJECT
public:
    TunAdapters(Platform platform, EngineCommands& commands, QObject* parent = nullptr);

    // The interface index of this session's own adapter, once identified.
    std::optional<int> own() const { return _own; }
    void setOwn(std::optional<int> index) { _own = index; }

    // Interface indexes of the adapters named "Mirvalo…", in the order Windows lists them.
    QCoro::Task<QList<int>> list();
    // The adapter that appeared since `before` (or the only one), asked for a few rounds.
    QCoro::Task<std::optional<int>> identify(QList<int> before);
    // Removes every such adapter except index `keep` (-1 keeps none).
    QCoro::Task<> dropStale(int keep);
    // Removes every route whose next hop is the tunnel's gateway.
    QCoro::Task<> dropOrphanRoutes();

private:
    Platform _platform;
    EngineCommands& _commands;
    std::optional<int> _own;
};

} // namespace mirvalo
