#pragma once

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace mirvalo {

// "Now" for every rule that compares times; tests set it. The wall clock can be moved by the user;
// the steady clock only runs forward, whatever the wall clock does.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds since an arbitrary start, never moved by a change of the wall clock.
    virtual qint64 steadyMs() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 steadyMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

// A clock that stands still until told to move.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTime())
        : _now(std::move(start)) {}
    QDateTime now() const override { return _now; }
    qint64 steadyMs() const override { return _steady; }
    // Time passes until `t` (the steady clock moves with it; never backwards).
    void set(QDateTime t) {
        _steady += std::max<qint64>(0, _now.msecsTo(t));
        _now = std::move(t);
    }
    void advanceMs(qint64 ms) {
        _now = _now.addMSecs(ms);
        _steady += std::max<qint64>(0, ms);
    }
    // Somebody moves the wall clock; no time passes.
    void jump(QDateTime t) { _now = std::move(t); }

private:
    QDateTime _now;
    qint64 _steady = 0;
};

} // namespace mirvalo
