#pragma once

#include <QString>
#include <optional>

namespace mirvalo {

// What a configuration request names.
struct ConfQuery {
    QString uid;
    int serverId = 0;
    QString deviceId;
    std::optional<QString> transport; // none: the service's default
    QString evictParams;              // appended as it is
};

// The configuration request's URL on `base`. Values are percent-encoded: an account id or device id
// with '&' or '#' must not change the request's other parameters.
QString confUrl(const QString& base, const ConfQuery& query);

} // namespace mirvalo
