/*
 * Drives the native core through a worker, one awaited call at a time limit per request, and keeps
 * flags for what the core may be holding. start and startTun set their flag on success and also
 * when no answer came; stop clears the flags and undoes just what they name, adapter before core.
 * The adapter stands in the recovery journal from before its start until a stop of it succeeds.
 * The session may be destroyed during a wait, so members are touched afterwards only behind a
 * QPointer check.
 */
#include "engine/core_session.h"

#include "engine/engine_commands.h"
#include "engine/journal_store.h"
#include "mcore/mcore_worker.h"

#include <QPointer>

namespace mirvalo {

CoreSession::CoreSession(Platform platform, McoreApi& core, EngineCommands& commands, JournalStore& journal,
                         QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _commands(commands)
    , _journal(journal)
    , _worker(std::make_unique<McoreWorker>(core)) {}

CoreSession::~CoreSession() = default;

QCoro::Task<> CoreSession::setAssetOnce() {
    if (_assetSet)
        co_return;
    QPointer<CoreSession> self(this);
    const QString dir = mcoreAssetDir(_platform.system.executableDir());
    const McoreResult asset = co_await _worker->setAsset(dir, _platform.timing.coreCallLimit);
    if (!self)
        co_return;
    // Every outcome except busy counts as done, a failure included, so only a busy worker leads to
    // another attempt.
    _assetSet = asset.kind != McoreResult::Kind::busy;
    _commands.log(QStringLiteral("MSetAsset(") + dir + QLatin1Char(')'));
}

QCoro::Task<McoreResult> CoreSession::start(QString configuration) {
    QPointer<CoreSession> self(this);
    const McoreResult started = co_await _worker->start(configuration, _platform.timing.coreCallLimit);
    if (!self)
        co_return started;
    _commands.log(QStringLiteral("MStart -> ") + (started.ok() ? QStringLiteral("ok") : started.text));
    // No answer counts as started, because stop() skips the core unless this flag is set.
    _coreStarted = started.ok() || started.kind == McoreResult::Kind::noAnswer;
    // A start that answers after the give-up must not leave a core running.
    if (started.kind == McoreResult::Kind::noAnswer)
        co_await stop();
    co_return started;
}

QCoro::Task<McoreResult> CoreSession::startTun() {
    QPointer<CoreSession> self(this);
    // In the journal before the adapter exists: a run that dies now leaves it behind.
    _journal.entries.tunAdapter = true;
    _journal.save();
    const McoreResult tun =
        co_await _worker->startTun(kTunUrl, kTunProxy, kTunMtu, _platform.timing.coreCallLimit);
    if (!self)
        co_return tun;
    _commands.log(QStringLiteral("MStartTun(%1, %2, mtu=%3) -> %4")
                      .arg(kTunUrl, kTunProxy)
                      .arg(kTunMtu)
                      .arg(tun.ok() ? QStringLiteral("ok") : tun.text));
    // An adapter that comes up after the give-up goes again at once.
    _tunStarted = tun.ok() || tun.kind == McoreResult::Kind::noAnswer;
    // After a reported failure _tunStarted is false, so stop() goes straight to the core; after no
    // answer it takes the adapter down first.
    if (!tun.ok())
        co_await stop();
    co_return tun;
}

QCoro::Task<QStringList> CoreSession::stop() {
    QPointer<CoreSession> self(this);
    const Ms limit = _platform.timing.coreCallLimit;
    QStringList failures;
    // The flag is cleared before the wait, so a second stop() entered meanwhile does not send the
    // same call again.
    if (std::exchange(_tunStarted, false)) {
        const McoreResult tun = co_await _worker->stopTun(limit);
        if (!tun.ok())
            failures << tun.text;
        // A failed stop keeps the journal entry, since the adapter may still exist.
        if (self && tun.ok() && _journal.entries.tunAdapter) {
            _journal.entries.tunAdapter = false;
            _journal.save();
        }
        if (!self)
            co_return failures;
    }
    if (std::exchange(_coreStarted, false)) {
        const McoreResult core = co_await _worker->stop(limit);
        if (!core.ok())
            failures << core.text;
    }
    co_return failures;
}

QCoro::Task<McoreResult> CoreSession::running() {
    co_return co_await _worker->running(_platform.timing.coreCallLimit);
}

} // namespace mirvalo
