#pragma once

#include "platform/signal_wait.h"

#include <QNetworkReply>

namespace mirvalo {

// `co_await replyEnd(reply)` resumes once `reply` has finished or has been destroyed unfinished (its
// network manager went), whichever comes first; then a QPointer to `reply` tells which.
inline SignalWait replyEnd(QNetworkReply* reply) {
    if (reply == nullptr)
        return SignalWait::over(WaitEnd::gone);
    if (reply->isFinished())
        return SignalWait::over(WaitEnd::signalled);
    return untilSignal(reply, &QNetworkReply::finished);
}

} // namespace mirvalo
