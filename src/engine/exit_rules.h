#pragma once

#include "api/http_call.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mirvalo::exits {

// The value of the first "ip=" line of a trace answer; none when it is missing or empty.
std::optional<QString> traceIp(const QString& text);
// What the watchdog's plain-HTTP trace saw: none unless the answer is HTTP at all; else the
// address, or "http-ok" without one.
std::optional<QString> seenThroughTrace(const QString& answer);
// The underlying error of a failed probe or post, else its kind.
QString failureDetail(const HttpResult& result);

// The verdict sent to the service after a verification or a dead tunnel.
struct Verdict {
    QString uid;
    QString node;    // the server IP used for the routes
    bool ok = false; // the tunnel carried traffic
    std::optional<int> serverId;
    std::optional<QString> exitIp; // sent only when ok
};
QByteArray verdictBody(const Verdict& verdict);

} // namespace mirvalo::exits
