#pragma once

#include "mcore/mcore_adapter_state.h"
#include "mcore/mcore_api.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace mcore_standin {
class StandinCore;
}

namespace mirvalo {

// An in-process core for unit tests and the demo: it behaves as the stand-in library does (same
// configuration check, same order rules), records every call, and can be told to fail.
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

    // Every call in order: "setAsset <dir>", "start", "stop", "running", "version",
    // "startTun <tun> <proxy> <mtu>", "stopTun".
    QStringList calls;
    // The configuration of the last start, accepted or not.
    QString lastConfig;

    // Scripted faults; each holds until it is cleared.
    std::optional<QString> unavailable;   // every call answers `unavailable` with this reason
    std::optional<QString> startError;    // start fails with this text (nothing starts)
    std::optional<QString> startTunError; // startTun fails with this text (no adapter)

private:
    std::unique_ptr<mcore_standin::StandinCore> _core;
};

} // namespace mirvalo
