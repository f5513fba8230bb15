#pragma once

#include <QString>

namespace mirvalo {

// The "mirvalo/mcore" channel: what the client asks of the native side beyond the core's exports.
class McoreChannel {
public:
    static constexpr const char* name = "mirvalo/mcore";

    virtual ~McoreChannel() = default;

    // After sign-out: forget what the native side keeps for the account that signed out. Started and
    // not awaited; it never fails and reports nothing.
    virtual void clearNative() = 0;
};

// The native side of this client: the core's state folder ("data/core_state" beside the executable)
// holds what the core writes between runs for the signed-in account (caches, its own logs). clearNative
// deletes everything inside the folder and keeps the folder. The core's assets ("data/assets")
// and the engine's own files are not touched: the bypass files are needed to undo routes later, and
// the engine log is append-only. A running tunnel is left alone; sign-out does not disconnect.
class McoreStateChannel final : public McoreChannel {
public:
    explicit McoreStateChannel(QString stateDir);

    void clearNative() override;

    const QString& stateDir() const { return _stateDir; }

private:
    QString _stateDir;
};

// The core's state folder for the executable in `executableDir`.
QString mcoreStateDir(const QString& executableDir);

} // namespace mirvalo
