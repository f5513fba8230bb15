#pragma once

#include "mcore/mcore_api.h"
#include "mcore/mcore_ffi_rules.h"

#include <QLibrary>
#include <optional>

namespace mirvalo {

// The native core loaded from its shared library by bare name ("mcore": mcore.dll on Windows,
// libmcore.so here, found on the system's library path). The library is opened and all eight exports
// are bound on the first call; when that fails, that call and every later one answer `unavailable`
// with the reason, and nothing native is called. The library is never unloaded: the core may keep
// threads of its own running.
//
// String rules: every argument is copied into a fresh NUL-terminated UTF-8 buffer that lives for the
// call only, so the core never sees memory Qt owns; every pointer the core returns goes back to MFree.
class McoreFfi final : public McoreApi {
public:
    explicit McoreFfi(QString libraryName = QStringLiteral("mcore"));
    McoreFfi(const McoreFfi&) = delete;
    McoreFfi& operator=(const McoreFfi&) = delete;

    McoreResult setAsset(const QString& dir) override;
    McoreResult start(const QString& config) override;
    McoreResult stop() override;
    McoreResult running() override;
    McoreResult version() override;
    McoreResult startTun(const QString& tun, const QString& proxy, int mtu) override;
    McoreResult stopTun() override;

    // Why the binding failed, or none (also before the first call).
    std::optional<QString> bindError() const { return _bindError; }

    using FreeFn = NativeFree;

private:
    using SetAssetFn = void (*)(char*);
    using StartFn = char* (*)(char*);
    using VoidFn = void (*)();
    using RunningFn = qint32 (*)();
    using VersionFn = char* (*)();
    using StartTunFn = char* (*)(char*, char*, qint32);

    // Opens the library and binds the exports once; later calls only report the outcome.
    bool _bind();
    McoreResult _unbound() const;

    QString _libraryName;
    QLibrary _library;
    bool _tried = false;
    std::optional<QString> _bindError;

    SetAssetFn _setAsset = nullptr;
    StartFn _start = nullptr;
    VoidFn _stop = nullptr;
    RunningFn _running = nullptr;
    VersionFn _version = nullptr;
    StartTunFn _startTun = nullptr;
    VoidFn _stopTun = nullptr;
    FreeFn _free = nullptr;
};

} // namespace mirvalo
