/*
 * Answers the core interface in-process by passing calls to a StandinCore and converting its
 * results. Each interface call is first added to the record, then checked against `unavailable`,
 * then against its own scripted error if it has one, and only then reaches the core. A call that a
 * scripted fault refuses is therefore still recorded, yet leaves the core's state as it was.
 */
#include "mcore/fake_mcore.h"

#include "standin_core.h"

namespace mirvalo {

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The core reports an error as text and success as an empty optional.
McoreResult fromCore(const std::optional<std::string>& error) {
    return error ? McoreResult::failure(QString::fromStdString(*error)) : McoreResult::success();
}

} // namespace

FakeMcore::FakeMcore()
    : _core(std::make_unique<mcore_standin::StandinCore>()) {}

// Defined here because the header only forward-declares StandinCore, and unique_ptr needs the
// complete type to delete it.
FakeMcore::~FakeMcore() = default;

McoreResult FakeMcore::setAsset(const QString& dir) {
    calls << QStringLiteral("setAsset ") + dir;
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    _core->setAsset(utf8(dir));
    return McoreResult::success();
}

McoreResult FakeMcore::start(const QString& config) {
    calls << QStringLiteral("start");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    // Kept before the scripted error is checked, so a start that fails still shows its
    // configuration; an unavailable core leaves the previous one.
    lastConfig = config;
    if (startError)
        return McoreResult::failure(*startError);
    return fromCore(_core->start(utf8(config)));
}

McoreResult FakeMcore::stop() {
    calls << QStringLiteral("stop");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    _core->stop();
    return McoreResult::success();
}

McoreResult FakeMcore::running() {
    calls << QStringLiteral("running");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    // The answer travels in the result's number, 1 or 0; success itself only means that the core
    // could be asked.
    return McoreResult::success({}, _core->running() ? 1 : 0);
}

McoreResult FakeMcore::version() {
    calls << QStringLiteral("version");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    return McoreResult::success(QStringLiteral("mirvalo-fake 1.0"));
}

McoreResult FakeMcore::startTun(const QString& tun, const QString& proxy, int mtu) {
    calls << QStringLiteral("startTun %1 %2 %3").arg(tun, proxy).arg(mtu);
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    if (startTunError)
        return McoreResult::failure(*startTunError);
    return fromCore(_core->startTun(utf8(tun), utf8(proxy), mtu));
}

McoreResult FakeMcore::stopTun() {
    calls << QStringLiteral("stopTun");
    if (unavailable)
        return McoreResult::notBound(*unavailable);
    _core->stopTun();
    return McoreResult::success();
}

// Adds nothing to `calls`, and gives a default state if the JSON cannot be read.
McoreAdapterState FakeMcore::adapterState() const {
    // The same JSON the stand-in library hands out, so both are read one way.
    return McoreAdapterState::fromJson(QByteArray::fromStdString(_core->stateJson()))
        .value_or(McoreAdapterState{});
}

} // namespace mirvalo
