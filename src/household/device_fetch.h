#pragma once

#include "household/cancel_token.h"
#include "platform/timing.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mirvalo {

// Bounds of one plain-HTTP request to a device on the local network.
struct DeviceFetchLimits {
    Ms connect = 2s;
    // Without a byte arriving.
    Ms idle = 2s;
    // From start to the last byte, however the bytes come.
    Ms whole = 4s;
    qint64 maxBytes = 64 * 1024;
};

// An HTTP client for devices on the local network: never through a proxy, no cache, no cookies.
std::shared_ptr<QNetworkAccessManager> deviceClient();

// GET `url` on `client`: the body of a 2xx answer, or none for anything else (a failure, a
// redirect, an error status, a body over the limit, a bound crossed, cancellation).
QCoro::Task<std::optional<QByteArray>> fetchDevice(std::shared_ptr<QNetworkAccessManager> client, QUrl url,
                                                   DeviceFetchLimits limits,
                                                   std::shared_ptr<CancelToken> cancel);

} // namespace mirvalo
