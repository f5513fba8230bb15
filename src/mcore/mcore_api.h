#pragma once

#include <QString>

namespace mirvalo {

// The outcome of one call into the native core.
struct McoreResult {
    enum class Kind {
        ok,          // the call succeeded
        failed,      // the core answered with an error text
        unavailable, // the library or one of its exports could not be bound; nothing was called
        noAnswer,    // the call ran past its caller's limit; whatever it answers later is dropped
        busy,        // never ran: an earlier call that stopped answering still holds the core
    };
    Kind kind = Kind::ok;
    // failed: the core's error text; unavailable: why the binding failed; noAnswer, busy: which call
    // and how long it was waited for; ok from `version`: the core's version (null when it gave none).
    QString text;
    // ok from `running`: the core's answer.
    qint32 value = 0;

    bool ok() const { return kind == Kind::ok; }
    static McoreResult success(QString text = {}, qint32 value = 0) {
        return {Kind::ok, std::move(text), value};
    }
    static McoreResult failure(QString text) { return {Kind::failed, std::move(text), 0}; }
    static McoreResult notBound(QString why) { return {Kind::unavailable, std::move(why), 0}; }
    static McoreResult late(QString what) { return {Kind::noAnswer, std::move(what), 0}; }
    static McoreResult held(QString what) { return {Kind::busy, std::move(what), 0}; }
};

// What startTun always passes: the adapter name that the route code looks for, the local SOCKS
// inbound of the rewritten configuration, and the MTU.
inline const QString kTunUrl = QStringLiteral("tun://Mirvalo");
inline const QString kTunProxy = QStringLiteral("socks5://127.0.0.1:10808");
inline constexpr int kTunMtu = 8500;

// The native tunnelling core: its eight exports as synchronous, blocking calls. MFree does not appear
// here: the binding frees every string the core returns. The client makes these calls only on the
// core's own worker thread (McoreWorker), never on the GUI thread.
class McoreApi {
public:
    virtual ~McoreApi() = default;

    // MSetAsset: the core's asset folder; once per process, before the first start.
    virtual McoreResult setAsset(const QString& dir) = 0;
    // MStart: ok once the core runs, failed with the core's text otherwise.
    virtual McoreResult start(const QString& config) = 0;
    // MStop: harmless when nothing runs.
    virtual McoreResult stop() = 0;
    // MRunning: whether a configuration runs (value 1); asked before undoing a past run's routes.
    virtual McoreResult running() = 0;
    // MVersion: bound for completeness; the engine does not call it.
    virtual McoreResult version() = 0;
    // MStartTun: ok once the adapter and its bridge are up.
    virtual McoreResult startTun(const QString& tun, const QString& proxy, int mtu) = 0;
    // MStopTun: harmless when no adapter exists.
    virtual McoreResult stopTun() = 0;
};

// The core's asset folder: "core" in the application's assets, in the "data" folder beside the
// executable. The engine reads "ru_cidrs.txt" from it too.
QString mcoreAssetDir(const QString& executableDir);

} // namespace mirvalo
