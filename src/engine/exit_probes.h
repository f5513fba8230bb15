#pragma once

#include "engine/exit_rules.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace mirvalo {

class ApiDirectory;
class EngineCommands;

// The network probes of exit verification and the watchdog, each with its own hard time limit, the
// adapter's counters, and the verdict sent to the service. None keeps state between calls.
class ExitProbes final : public QObject {
    Q_OBJECT
public:
    ExitProbes(Platform platform, EngineCommands& commands, ApiDirectory& api, QObject* parent = nullptr);

    // The public address the resolver's HTTPS trace sees, or none (logged why).
    QCoro::Task<std::optional<QString>> publicIp(bool v6);
    // Whether a TCP connection to the probe host's TLS port opens.
    QCoro::Task<bool> tunnelReachable();
    // Whether a plain-HTTP request to the probe host gets an HTTP answer (logged).
    QCoro::Task<bool> plainHttpCarries();
    // What the plain-HTTP trace sees: the address, "http-ok", or none.
    QCoro::Task<std::optional<QString>> traceIpViaRoutes();
    // The time a TCP connection to `ip` takes, in milliseconds; none when it does not open.
    QCoro::Task<std::optional<int>> measurePing(QString ip);
    // [received bytes, sent bytes] of adapter `tunIndex`, or none.
    QCoro::Task<std::optional<QList<qint64>>> readAdapterBytes(int tunIndex);
    // Posts `verdict` to the current API base without the session's headers; logged.
    QCoro::Task<> postVerdict(exits::Verdict verdict);

private:
    Platform _platform;
    EngineCommands& _commands;
    ApiDirectory& _api;
};

} // namespace mirvalo
