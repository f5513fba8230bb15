#pragma once

#include "mcore/mcore_adapter_state.h"
#include "mcore/mcore_api.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace mcore_standin {
class StandinCore;
}

namespace mirvalo {

// An in-process core for the tests: it behaves as the stand-in library does (same configuration
// check, same order rules), records every call, and can be told to fail, to take its time or to
// hang. Its calls may come from the core's worker thread while a test or the simulated host reads
// its state on the GUI thread.
class FakeMcore final : public McoreApi {
public:
    FakeMcore();
    ~FakeMcore() override;

    McoreResult setAsset(const QString& dir) override;
    McoreResult start(const QString& config) override;
    McoreResult stop() override;
    McoreResult running() override;
    McoreResult version() override;
    McoreResult startTun(const QString& tun, const QString& proxy, int mtu) override;
    McoreResult stopTun() override;

    McoreAdapterState adapterState() const;
    // A core freshly loaded by a new process: nothing runs, no adapter; the record stays.
    void restart();

    // Every call in order: "setAsset <dir>", "start", "stop", "running", "version",
    // "startTun <tun> <proxy> <mtu>", "stopTun". Read it while no call runs, or through recorded().
    QStringList calls;
    QStringList recorded() const;
    // The names of the calls that began, in order, recorded as each enters (before its delay).
    QStringList entered() const;
    // The configuration of the last start, accepted or not.
    QString lastConfig;

    // Scripted faults; each holds until it is cleared. Set them while no call runs.
    std::optional<QString> unavailable;   // every call answers `unavailable` with this reason
    std::optional<QString> startError;    // start fails with this text (nothing starts)
    std::optional<QString> startTunError; // startTun fails with this text (no adapter)
    std::optional<QString> stopTunError;  // stopTun reports this text after taking the adapter down
    std::optional<QString> stopError;     // stop reports this text after stopping

    // Start, startTun, stop and stopTun each take this long before they act, as the product's core
    // does while it brings an adapter up.
    void setDelay(std::chrono::milliseconds delay) { _delayMs = int(delay.count()); }
    // Calls named `call` ("start", "startTun", "stop", "stopTun") wait until release(): a core that
    // does not answer. Whether one waits right now: held().
    void hold(const QString& call);
    void release();
    bool held() const { return _waiting.load() > 0; }
    // Calls made on the application's main thread, which must never enter the core.
    int mainThreadCalls() const { return _mainThreadCalls.load(); }

private:
    // The thread count, the delay (for the `slow` calls) and the gate, before a call acts.
    void _enter(const QString& name, bool slow);

    mutable std::mutex _lock; // the core's state and the record
    std::unique_ptr<mcore_standin::StandinCore> _core;
    std::atomic<int> _delayMs{0};
    mutable std::mutex _gateLock;
    std::condition_variable _gate;
    QString _heldCall;
    QStringList _entered;
    std::atomic<int> _waiting{0};
    std::atomic<int> _mainThreadCalls{0};
};

} // namespace mirvalo
