#pragma once

#include "mcore/mcore_api.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace mirvalo {

class EngineCommands;
class JournalStore;
class McoreWorker;

// The native core of this process, reached only through its own worker thread: its assets, its start
// and its TUN adapter, and the stop of what this process started.
class CoreSession final : public QObject {
    Q_OBJECT
public:
    CoreSession(Platform platform, McoreApi& core, EngineCommands& commands, JournalStore& journal,
                QObject* parent = nullptr);
    ~CoreSession() override;

    // MStart or MStartTun answered ok or not at all, and no stop was asked since.
    bool started() const { return _coreStarted || _tunStarted; }

    // MSetAsset with the asset folder, once per process; a call that never got its turn is asked
    // again next time.
    QCoro::Task<> setAssetOnce();
    // MStart. A start that never answered is stopped again at once.
    QCoro::Task<McoreResult> start(QString configuration);
    // MStartTun, named in the journal before the adapter exists. A failed start stops the core.
    QCoro::Task<McoreResult> startTun();
    // MStopTun and MStop for what this process started (a start that never answered counts as
    // started), whatever they answer; at once while an earlier core call is stuck. A stop of what
    // never ran is not asked for: the core takes its whole stop time over it. The failures they
    // reported, in call order.
    QCoro::Task<QStringList> stop();
    // MIsRunning.
    QCoro::Task<McoreResult> running();

private:
    Platform _platform;
    EngineCommands& _commands;
    JournalStore& _journal;
    std::unique_ptr<McoreWorker> _worker;
    bool _assetSet = false;
    bool _coreStarted = false;
    bool _tunStarted = false;
};

} // namespace mirvalo
