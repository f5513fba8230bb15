#pragma once

#include "winshell/native_shell.h"

#include <QStringList>
#include <QVariantMap>
#include <stdexcept>

namespace mirvalo::test {

// A native side that records the client's calls (optionally passing them on to a real runner) and
// lets a test play the runner's calls.
class RecordingNativeShell final : public NativeShell {
public:
    explicit RecordingNativeShell(NativeShell* next = nullptr)
        : _next(next) {}

    void invokeMethod(const QString& method, const QVariantMap& arguments) override {
        calls << method;
        args << arguments;
        if (failing.contains(method)) {
            throw std::runtime_error("native side failed");
        }
        if (_next != nullptr) {
            _next->invokeMethod(method, arguments);
        }
    }
    void setMethodCallHandler(Handler handler) override {
        ++handlersSet;
        if (_next != nullptr) {
            _next->setMethodCallHandler(handler);
        }
        _handler = std::move(handler);
    }
    // The native side calls the client.
    void send(const QString& method) {
        if (_handler) {
            _handler(method);
        }
    }
    int count(const QString& method) const { return int(calls.count(method)); }
    QVariantMap last(const QString& method) const {
        const qsizetype at = calls.lastIndexOf(method);
        return at < 0 ? QVariantMap() : args.at(at);
    }

    QStringList calls;
    QList<QVariantMap> args;
    QStringList failing;
    int handlersSet = 0;

private:
    NativeShell* _next = nullptr;
    Handler _handler;
};

} // namespace mirvalo::test
