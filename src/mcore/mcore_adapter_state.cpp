#include "mcore/mcore_adapter_state.h"

#include "mcore/mcore_ffi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>

namespace mirvalo {

std::optional<McoreAdapterState> McoreAdapterState::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Only the outer shape is checked: "[]" is refused, while "{}" gives a stopped state without
    // an adapter, since absent members fall back to defaults.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    McoreAdapterState state;
    state.running = root.value(QStringLiteral("running")).toBool();
    // Without the isString test, an absent assetDir would look like an empty one.
    if (root.value(QStringLiteral("assetDir")).isString())
        state.assetDir = root.value(QStringLiteral("assetDir")).toString();
    const QJsonValue tun = root.value(QStringLiteral("tun"));
    // The object's presence alone marks the adapter as up, even for "tun": {}.
    if (tun.isObject()) {
        const QJsonObject t = tun.toObject();
        state.tunUp = true;
        state.tunName = t.value(QStringLiteral("name")).toString();
        state.proxy = t.value(QStringLiteral("proxy")).toString();
        state.mtu = t.value(QStringLiteral("mtu")).toInt();
        state.generation = t.value(QStringLiteral("generation")).toInteger();
    }
    return state;
}

std::optional<McoreAdapterState> readStandinState(const QString& libraryName) {
    QLibrary library(libraryName);
    if (!library.load())
        return std::nullopt;
    using StateFn = char* (*)();
    auto stateFn = reinterpret_cast<StateFn>(library.resolve("MStandinState"));
    auto freeFn = reinterpret_cast<McoreFfi::FreeFn>(library.resolve("MFree"));
    if (!stateFn || !freeFn)
        return std::nullopt;
    const std::optional<QString> json = takeNativeString(stateFn(), freeFn);
    if (!json)
        return std::nullopt;
    return McoreAdapterState::fromJson(json->toUtf8());
}

bool setStandinDelay(int ms, const QString& libraryName) {
    QLibrary library(libraryName);
    if (!library.load())
        return false;
    using DelayFn = void (*)(qint32);
    auto delayFn = reinterpret_cast<DelayFn>(library.resolve("MStandinSetDelay"));
    if (!delayFn)
        return false;
    delayFn(ms);
    return true;
}

bool resetStandin(const QString& libraryName) {
    QLibrary library(libraryName);
    if (!library.load())
        return false;
    using ResetFn = void (*)();
    auto resetFn = reinterpret_cast<ResetFn>(library.resolve("MStandinReset"));
    if (!resetFn)
        return false;
    resetFn();
    return true;
}

} // namespace mirvalo
