#include "mcore/mcore_ffi.h"

#include <QStringDecoder>
#include <cstring>
#include <memory>

namespace mirvalo {

namespace {

// One argument as the core receives it: a buffer of our own, freed when the call is over.
class NativeArg {
public:
    // Sized in UTF-8 bytes, not characters: "é" is one QChar but two bytes, so its buffer holds
    // three with the terminator.
    explicit NativeArg(const QString& text)
        : _utf8(text.toUtf8())
        , _buffer(std::make_unique<char[]>(static_cast<std::size_t>(_utf8.size()) + 1)) {
        std::memcpy(_buffer.get(), _utf8.constData(), static_cast<std::size_t>(_utf8.size()));
        _buffer[static_cast<std::size_t>(_utf8.size())] = '\0';
    }
    char* get() { return _buffer.get(); }
    // A NUL inside the text would cut it short on the native side.
    bool cutShort() const { return _utf8.contains('\0'); }

private:
    // Must stay declared before _buffer, whose size is computed from it during construction.
    QByteArray _utf8;
    std::unique_ptr<char[]> _buffer;
};

McoreResult embeddedNul() {
    return McoreResult::failure(
        QStringLiteral("mcore: argument contains a NUL character; not passed to the core"));
}

} // namespace

McoreFfi::McoreFfi(QString libraryName)
    : _libraryName(std::move(libraryName)) {}

bool McoreFfi::_bind() {
    // A failure is remembered as well: a library that appears later is not picked up by this
    // object.
    if (_tried)
        return !_bindError.has_value();
    _tried = true;

    _library.setFileName(_libraryName);
    if (!_library.load()) {
        _bindError =
            QStringLiteral("mcore: cannot load library \"%1\": %2").arg(_libraryName, _library.errorString());
        return false;
    }
    // Names are collected instead of stopping at the first gap, so one error lists every missing
    // export.
    QStringList missing;
    auto bind = [&]<typename Fn>(Fn& slot, const char* name) {
        slot = reinterpret_cast<Fn>(_library.resolve(name));
        if (!slot)
            missing << QString::fromLatin1(name);
    };
    bind(_setAsset, "MSetAsset");
    bind(_start, "MStart");
    bind(_stop, "MStop");
    bind(_running, "MRunning");
    bind(_version, "MVersion");
    bind(_startTun, "MStartTun");
    bind(_stopTun, "MStopTun");
    bind(_free, "MFree");
    // Pointers that did resolve stay set, but _bindError keeps every call from reaching them.
    if (!missing.isEmpty()) {
        _bindError = QStringLiteral("mcore: library \"%1\" lacks export %2")
                         .arg(_library.fileName(), missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

McoreResult McoreFfi::_unbound() const {
    return McoreResult::notBound(_bindError.value_or(QString()));
}

McoreResult McoreFfi::setAsset(const QString& dir) {
    if (!_bind())
        return _unbound();
    NativeArg arg(dir);
    if (arg.cutShort())
        return embeddedNul();
    // MSetAsset returns nothing, so success only means that the call was made.
    _setAsset(arg.get());
    return McoreResult::success();
}

McoreResult McoreFfi::start(const QString& config) {
    if (!_bind())
        return _unbound();
    NativeArg arg(config);
    if (arg.cutShort())
        return embeddedNul();
    if (auto error = takeNativeString(_start(arg.get()), _free))
        return McoreResult::failure(*error);
    return McoreResult::success();
}

McoreResult McoreFfi::stop() {
    if (!_bind())
        return _unbound();
    _stop();
    return McoreResult::success();
}

McoreResult McoreFfi::running() {
    if (!_bind())
        return _unbound();
    return McoreResult::success({}, _running());
}

McoreResult McoreFfi::version() {
    if (!_bind())
        return _unbound();
    return McoreResult::success(takeNativeString(_version(), _free).value_or(QString()));
}

McoreResult McoreFfi::startTun(const QString& tun, const QString& proxy, int mtu) {
    if (!_bind())
        return _unbound();
    NativeArg tunArg(tun);
    NativeArg proxyArg(proxy);
    if (tunArg.cutShort() || proxyArg.cutShort())
        return embeddedNul();
    if (auto error = takeNativeString(_startTun(tunArg.get(), proxyArg.get(), mtu), _free))
        return McoreResult::failure(*error);
    return McoreResult::success();
}

McoreResult McoreFfi::stopTun() {
    if (!_bind())
        return _unbound();
    _stopTun();
    return McoreResult::success();
}

} // namespace mirvalo
