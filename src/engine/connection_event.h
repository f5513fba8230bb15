#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace mirvalo {

// One step of a connection's story, emitted by the engine beside the log line that tells it. Values
// only: what the user reads is made from the kind, the reason and `detail` by the screens, in the
// language in force; nothing here is a log text.
struct ConnectionEvent {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(Reason reason MEMBER reason)
    Q_PROPERTY(bool ok MEMBER ok)
    Q_PROPERTY(qint64 durationMs MEMBER durationMs)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(int serverId MEMBER serverId)
    Q_PROPERTY(int session MEMBER session)
    Q_PROPERTY(QDateTime at MEMBER at)

public:
    enum class Kind {
        connectStarted,    // detail: the transport asked for ("tcp" or the fallback transport)
        configFetched,     // detail: the HTTP status
        coreStarted,       // detail: the core's error text when it refused
        adapterFound,      // detail: the adapter's interface index
        routesLaid,        // detail: the server address the routes keep outside the tunnel
        connected,         // the tunnel is up (a connect the engine made itself gives `reconnected`)
        exitVerified,      // detail: the exit IPv4 (empty when only plain HTTP answered)
        exitNotVerified,   // reason: noTraffic, leakV6 or noTunnel; detail: the address seen
        fallbackTaken,     // reason: nextEntry (detail: that entry), tierOne, tierTwo (detail: transport)
        watchdogReconnect, // reason: nextEntry (detail: that entry) or entriesExhausted (a new cycle)
        watchdogNoTraffic, // the watchdog found no traffic and no entry left: a retry is armed
        reconnected,       // reason: why the engine reconnected (a fallback's or the watchdog's)
        disconnected,      // reason: who asked for it
        gaveUp,            // reason: why verification gave up; the status shows the error
        failed,            // reason: which step of the connect failed
    };
    Q_ENUM(Kind)

    enum class Reason {
        none,
        // who asked for a disconnect
        userAsked,
        signOut,
        countrySwitch, // a new server or new rules: the same bypass set stays
        engine,        // the engine's own reconnect
        watchdog,      // the watchdog's retry after a minute without traffic
        // why a connect was started by the engine
        errorRetry,
        // what verification or the watchdog found
        noTraffic,
        leakV6,
        noTunnel,
        plainHttpOnly,
        // the fallbacks
        nextEntry,
        tierOne,
        tierTwo,
        entriesExhausted,
        // why a connect failed
        noAccount,
        noConfig,
        configRefused,
        coreFailed,
        coreBusy,
        tunFailed,
        tunStale,
        routesFailed,
        evicted,        // another device took this one's place
        serviceRefused, // the service refused this account or server
        connectFailed,
    };
    Q_ENUM(Reason)

    Kind kind = Kind::connectStarted;
    Reason reason = Reason::none;
    bool ok = true;
    qint64 durationMs = -1; // how long the step took; -1 when it has no duration
    QString detail;         // a short value that is not translated: an address, a transport, a code
    int serverId = -1;      // the server of the session; -1 when none
    int session = 0;        // the engine's session number
    QDateTime at;

    static QString kindName(Kind kind);
    static QString reasonName(Reason reason);
    // "fallbackTaken ok reason=tierTwo detail=xhttp": for tests and diagnostics.
    QString toString() const;
};

} // namespace mirvalo

Q_DECLARE_METATYPE(mirvalo::ConnectionEvent)
