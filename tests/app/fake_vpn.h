/*
 * Replaces the tunnel engine in tests: the coroutine overrides append a line to one call log, and
 * connect and disconnect then push their outcome straight into the base class's state setters.
 * That outcome is picked beforehand through public fields, while toggle and switchTo leave the
 * status as it is. The other helpers let a test play the engine's part from outside, with an
 * eviction, session details or an event.
 */
#pragma once

#include "engine/vpn_controller.h"
#include "platform/timing.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace mirvalo::test {

// A tunnel that only records what it was asked (with the access key in force at each connect) and
// ends each call in the state a test chooses.
class FakeVpn final : public VpnController {
public:
    FakeVpn()
        : VpnController(DiagSink{}) {}

    QCoro::Task<void> connect(int serverId, bool keepBypass = false) override {
        // connect(1) logs "connect 1" and connect(1, true) logs "connect 1 keep", so a test can
        // compare whole lines.
        calls << QStringLiteral("connect %1%2").arg(serverId).arg(keepBypass ? " keep" : "");
        // One entry per connect, "-" without a uid, so the list stays in step with the connect
        // lines in calls.
        connectUids << uid().value_or(QStringLiteral("-"));
        setServerId(serverId);
        if (connectEndsIn == VpnStatus::error) {
            setStatus(VpnStatus::error, {.error = QStringLiteral("no tunnel")});
        } else {
            setStatus(connectEndsIn);
        }
        co_return;
    }
    QCoro::Task<void> disconnect(bool keepBypass = false) override {
        calls << QStringLiteral("disconnect%1").arg(keepBypass ? " keep" : "");
        // The server is cleared on the failing path too, before the status is set.
        setServerId(std::nullopt);
        if (disconnectFails) {
            setStatus(VpnStatus::error, {.error = QStringLiteral("adapter stuck")});
        } else {
            setStatus(VpnStatus::disconnected);
        }
        co_return;
    }
    QCoro::Task<void> toggle(int serverId) override {
        calls << QStringLiteral("toggle %1").arg(serverId);
        co_return;
    }
    QCoro::Task<void> switchTo(int serverId) override {
        calls << QStringLiteral("switchTo %1").arg(serverId);
        setServerId(serverId);
        co_return;
    }

    // Leaving serverId out clears the server, so a running tunnel needs its id on each call.
    void set(VpnStatus status, std::optional<int> serverId = std::nullopt) {
        setServerId(serverId);
        setStatus(status);
    }
    // The service refused the configuration: another device took the place.
    void evict(const QString& by) {
        HttpResult refusal;
        refusal.response = HttpResponse{
            409, QJsonDocument(QJsonObject{{"detail", "device_evicted"}, {"by", by}}).toJson(), {}};
        refusal.error = HttpError{HttpError::Kind::BadResponse, HttpError::Cause::None, {}};
        handleEvicted(refusal);
    }
    // Matches from the start of the line: "connect" counts "connect 1 keep" but not "disconnect".
    int count(const QString& prefix) const {
        return int(std::count_if(calls.cbegin(), calls.cend(),
                                 [&prefix](const QString& c) { return c.startsWith(prefix); }));
    }

    // The details of the session in force, as the engine would set them.
    void details(ExitState exit, const QString& v4, const QString& v6, const QString& entry,
                 const QString& transport, const QDateTime& since) {
        setExit(exit, v4, v6);
        setEntryPoint(entry, transport);
        setConnectedSince(since);
    }
    void traffic(qint64 down, qint64 up) { setSessionBytes(down, up); }
    void pingIs(int ms) { setPing(ms); }
    void tell(const ConnectionEvent& event) { Q_EMIT connectionEvent(event); }

    // The self-test answers `report`, after `checkTakes` when set.
    QCoro::Task<SelfTestReport> checkConnection() override {
        calls << QStringLiteral("checkConnection");
        // With zero the report comes back without suspending. Otherwise the timer lives in the
        // coroutine frame, so it survives the wait.
        if (checkTakes > Ms(0)) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(checkTakes);
            co_await timer;
        }
        co_return report;
    }
    SelfTestReport report;
    Ms checkTakes{0};

    VpnStatus connectEndsIn = VpnStatus::connected;
    bool disconnectFails = false;
    QStringList calls;
    QStringList connectUids;
};

} // namespace mirvalo::test
