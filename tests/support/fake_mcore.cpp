#include "support/fake_mcore.h"

#include "standin_core.h"

#include <QCoreApplication>
#include <QThread>
#include <thread>

namespace mirvalo {

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

McoreResult fromCore(const std::optional<std::string>& error) {
    return error ? McoreResult::failure(QString::fromStdString(*error)) : McoreResult::success();
}

} // namespace

FakeMcore::FakeMcore()
    : _core(std::make_unique<mcore_standin::StandinCore>()) {}

FakeMcore::~FakeMcore() = default;

// Swaps in a new core and drops the old one with its state. The call log and the scripted errors
// are kept.
void FakeMcore::restart() {
    const std::lock_guard lock(_lock);
    _core = std::make_unique<mcore_standin::StandinCore>();
}

// Only one name is held at a time; a later hold replaces it.
void FakeMcore::hold(const QString& call) {
    std::lock_guard guard(_gateLock);
    _heldCall = call;
}

void FakeMcore::release() {
    {
        std::lock_guard guard(_gateLock);
        _heldCall.clear();
    }
    _gate.notify_all();
}

void FakeMcore::_enter(const QString& name, bool slow) {
    // Without an application object nothing is counted, as there is no main thread to compare
    // with.
    if (const QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() == app->thread())
        ++_mainThreadCalls;
    {
        // The name is noted before the delay and the gate, so entered() already shows a held call
        // while recorded() does not yet.
        std::lock_guard gate(_gateLock);
        _entered << name;
    }
    if (const int ms = _delayMs.load(); slow && ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::unique_lock gate(_gateLock);
    if (_heldCall == name) {
        ++_waiting;
        // Waiting gives up _gateLock, so release() and entered() can get in meanwhile.
        _gate.wait(gate, [&] { return _heldCall != name; });
        --_waiting;
    }
}

McoreResult FakeMcore::setAsset(const QString& dir) {
    // Passing false exempts the call from the delay, though it can still be held.
    _enter(QStringLiteral("setAsset"), false);
    std::lock_guard guard(_lock);
    calls << QStringLiteral("setAsset ") + dir;
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    _core->setAsset(utf8(dir));
    return McoreResult::success();
}

McoreResult FakeMcore::start(const QString& config) {
    _enter(QStringLiteral("start"), true);
    std::lock_guard guard(_lock);
    calls << QStringLiteral("start");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    // The config is kept even when startError makes the call fail, but not when the library is
    // unavailable.
    lastConfig = config;
    if (startError)
        return McoreResult::failure(*startError);
    return fromCore(_core->start(utf8(config)));
}

McoreResult FakeMcore::stop() {
    _enter(QStringLiteral("stop"), true);
    std::lock_guard guard(_lock);
    calls << QStringLiteral("stop");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    // The core really stops before stopError is reported, whereas startError keeps start() from
    // reaching the core. stopTun() and startTun() differ in the same way.
    _core->stop();
    return stopError ? McoreResult::failure(*stopError) : McoreResult::success();
}

// Skips _enter, as version() does, so it is neither delayed nor held nor counted as a main-thread
// call.
McoreResult FakeMcore::running() {
    std::lock_guard guard(_lock);
    calls << QStringLiteral("running");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    // A stopped core is a successful answer with value 0, not a failure.
    return McoreResult::success({}, _core->running() ? 1 : 0);
}

McoreResult FakeMcore::version() {
    std::lock_guard guard(_lock);
    calls << QStringLiteral("version");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    return McoreResult::success(QStringLiteral("mirvalo-fake 1.0"));
}

McoreResult FakeMcore::startTun(const QString& tun, const QString& proxy, int mtu) {
    _enter(QStringLiteral("startTun"), true);
    std::lock_guard guard(_lock);
    calls << QStringLiteral("startTun %1 %2 %3").arg(tun, proxy).arg(mtu);
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    if (startTunError)
        return McoreResult::failure(*startTunError);
    return fromCore(_core->startTun(utf8(tun), utf8(proxy), mtu));
}

McoreResult FakeMcore::stopTun() {
    _enter(QStringLiteral("stopTun"), true);
    std::lock_guard guard(_lock);
    calls << QStringLiteral("stopTun");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    _core->stopTun();
    return stopTunError ? McoreResult::failure(*stopTunError) : McoreResult::success();
}

QStringList FakeMcore::entered() const {
    std::lock_guard gate(_gateLock);
    return _entered;
}

QStringList FakeMcore::recorded() const {
    std::lock_guard guard(_lock);
    return calls;
}

// Ignores the unavailable setting and leaves no entry in the log. JSON that cannot be read gives a
// default state.
McoreAdapterState FakeMcore::adapterState() const {
    std::lock_guard guard(_lock);
    // The same JSON the stand-in library hands out, so both are read one way.
    return McoreAdapterState::fromJson(QByteArray::fromStdString(_core->stateJson()))
        .value_or(McoreAdapterState{});
}

} // namespace mirvalo
