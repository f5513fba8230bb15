#pragma once

#include "api/http_call.h"
#include "engine/connection_event.h"
#include "engine/self_test_report.h"
#include "engine/vpn_status.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace mirvalo {

class DiagLog;

// The observable state of the tunnel: status, health, ping, throughput, the last error and the
// eviction notice. Every change notifies through `changed()`, synchronously. Only the engine (the
// subclass) changes the state; the shell and the screens read it and listen.
//
// The engine's operations are named `connect` and `disconnect`, which hides QObject's functions of
// those names inside this class and its subclasses: write QObject::connect there.
class VpnController : public QObject {
    Q_OBJECT
    Q_PROPERTY(mirvalo::vpn::VpnStatus status READ status NOTIFY changed)
    Q_PROPERTY(mirvalo::vpn::TunnelHealth health READ health NOTIFY changed)
    Q_PROPERTY(int ping READ ping NOTIFY changed)
    Q_PROPERTY(double downMbps READ downMbps NOTIFY changed)
    Q_PROPERTY(double upMbps READ upMbps NOTIFY changed)
    // The last failure's message; empty when there is none.
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    // The server being connected or in force; null when none.
    Q_PROPERTY(QVariant serverId READ serverIdValue NOTIFY changed)
    // The eviction notice: set even when the evicting party's text is empty.
    Q_PROPERTY(bool evicted READ evicted NOTIFY changed)
    Q_PROPERTY(QString evictedBy READ evictedByText NOTIFY changed)

    // The details of the session in force. They notify through their own signals, only when a value
    // changes; all of them return to none when the status leaves `connected`.
    Q_PROPERTY(mirvalo::vpn::ExitState exitState READ exitState NOTIFY detailsChanged)
    // The exit addresses as verification saw them; empty when none (or not verified yet).
    Q_PROPERTY(QString exitV4 READ exitV4 NOTIFY detailsChanged)
    Q_PROPERTY(QString exitV6 READ exitV6 NOTIFY detailsChanged)
    // The entry point in use (the server's address when the service names no entry points).
    Q_PROPERTY(QString entryPoint READ entryPoint NOTIFY detailsChanged)
    // The transport asked of the service: empty for the default, else the fallback's name ("xhttp").
    Q_PROPERTY(QString entryTransport READ entryTransport NOTIFY detailsChanged)
    // When the tunnel came up; invalid when not connected.
    Q_PROPERTY(QDateTime connectedSince READ connectedSince NOTIFY detailsChanged)
    // The tunnel adapter's byte counters for this session.
    Q_PROPERTY(qint64 sessionBytesDown READ sessionBytesDown NOTIFY trafficChanged)
    Q_PROPERTY(qint64 sessionBytesUp READ sessionBytesUp NOTIFY trafficChanged)

public:
    // Where the diagnostic lines go: a text and whether it is urgent.
    using DiagSink = std::function<void(const QString& text, bool urgent)>;

    explicit VpnController(DiagLog& diag, QObject* parent = nullptr);
    explicit VpnController(DiagSink diag, QObject* parent = nullptr);

    VpnStatus status() const { return _status; }
    int ping() const { return _ping; }
    double downMbps() const { return _downMbps; }
    double upMbps() const { return _upMbps; }
    const std::optional<QString>& error() const { return _error; }
    std::optional<int> serverId() const { return _serverId; }
    TunnelHealth health() const { return _health; }
    const std::optional<QString>& uid() const { return _uid; }
    const std::optional<QString>& evictedBy() const { return _evictedBy; }

    QString errorText() const { return _error.value_or(QString()); }
    QVariant serverIdValue() const { return _serverId ? QVariant(*_serverId) : QVariant(); }
    bool evicted() const { return _evictedBy.has_value(); }
    QString evictedByText() const { return _evictedBy.value_or(QString()); }

    ExitState exitState() const { return _exitState; }
    QString exitV4() const { return _exitV4; }
    QString exitV6() const { return _exitV6; }
    QString entryPoint() const { return _entryPoint; }
    QString entryTransport() const { return _transportName; }
    QDateTime connectedSince() const { return _connectedSince; }
    qint64 sessionBytesDown() const { return _bytesDown; }
    qint64 sessionBytesUp() const { return _bytesUp; }

    // The account's UUID; the shell sets it from the account record. A connect refuses to run
    // without it. Setting it notifies nobody.
    void setUid(std::optional<QString> uid) { _uid = std::move(uid); }

    // The engine's operations. `connect` never fails: every failure ends in the status `error`.
    virtual QCoro::Task<void> connect(int serverId, bool keepBypass = false) = 0;
    virtual QCoro::Task<void> disconnect(bool keepBypass = false) = 0;
    virtual QCoro::Task<void> toggle(int serverId) = 0;
    virtual QCoro::Task<void> switchTo(int serverId) = 0;

    // The server the engine actually runs, for the shell to re-select it.
    virtual QCoro::Task<std::optional<int>> coreServerId();

    // Checks the tunnel in force on demand: the exit addresses against those before the tunnel, the
    // DNS servers, and whether the engine's routes are still there. Changes no state; refuses with a
    // `busy` report while a session is still being verified. Here: no tunnel to check.
    virtual QCoro::Task<SelfTestReport> checkConnection();

    // Clears the eviction notice; notifies only when there was one.
    void dismissEvicted();
    // Takes the place back: the next configuration request asks for it, the notice goes without a
    // notification, and a connect to `serverId` runs (its status changes notify).
    QCoro::Task<void> reclaim(int serverId);
    // Appended to every configuration request.
    QString evictParams() const;

    // The service's refusals, recognised on a failed request that carries a response whose body is
    // a JSON object with a "detail" code.
    static std::optional<QString> evictedFrom(const HttpResult& failure);
    static bool isServerNotAllowed(const HttpResult& failure);
    static bool isOrgOfficeFull(const HttpResult& failure);

Q_SIGNALS:
    void changed();
    void detailsChanged();
    void trafficChanged();
    // A step of the connection's story, beside the engine's log line that tells it.
    void connectionEvent(const mirvalo::ConnectionEvent& event);

protected:
    // Optional parts of setStatus.
    struct StatusExtras {
        std::optional<QString> error;
        std::optional<int> ping;
    };

    // Always notifies. A call without `error` clears the error; any status but `connected` resets
    // the health. The diagnostic line is written only for a new status or a new error.
    void setStatus(VpnStatus status, StatusExtras extras = {});
    void setHealth(TunnelHealth health);
    void setPing(int ms);
    void setSpeed(double downMbps, double upMbps);
    // Goes with a status change; does not notify by itself.
    void setServerId(std::optional<int> serverId) { _serverId = serverId; }
    // The details; each notifies only when a value changed.
    void setExit(ExitState state, const QString& v4 = {}, const QString& v6 = {});
    void setEntryPoint(const QString& entryPoint, const QString& transport);
    void setConnectedSince(const QDateTime& since);
    void setSessionBytes(qint64 down, qint64 up);

    // A service refusal turned into the status `error` with its message. Yields false, changing
    // nothing, for any other failure.
    bool handleEvicted(const HttpResult& failure);
    // A configuration arrived: the take-back request is done and the eviction notice goes.
    void confOk();
    bool reclaimRequested() const { return _reclaim; }

    void diag(const QString& text, bool urgent = false) const;

private:
    // Everything of a session in force goes, with one notification of the group.
    void clearDetails();

    DiagSink _diag;

    VpnStatus _status = VpnStatus::disconnected;
    int _ping = 0;
    double _downMbps = 0;
    double _upMbps = 0;
    std::optional<QString> _error;
    std::optional<int> _serverId;
    TunnelHealth _health = TunnelHealth::unknown;
    std::optional<QString> _uid;
    std::optional<QString> _evictedBy;
    bool _reclaim = false;

    ExitState _exitState = ExitState::none;
    QString _exitV4;
    QString _exitV6;
    QString _entryPoint;
    QString _transportName;
    QDateTime _connectedSince;
    qint64 _bytesDown = 0;
    qint64 _bytesUp = 0;
};

} // namespace mirvalo
