#pragma once

#include "platform/platform.h"
#include "update/update_info.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace mirvalo {

// Finds whether a release newer than the running client is out, and remembers a version the user
// put off. Versions are lists of whole numbers: "v1.4.10-beta+7" is 1, 4, 10.
class UpdateCheck {
public:
    static inline const QString kSnoozeKey = QStringLiteral("m_update_snooze");
    // How long "Later" puts a version off.
    static constexpr qint64 kSnoozeMs = 259200LL * 1000;

    explicit UpdateCheck(Platform platform);

    // The release to offer, or none: no source answered, nothing newer, or a feed that makes no sense.
    QCoro::Task<std::optional<UpdateInfo>> check();

    static bool isNewer(const QString& a, const QString& b);
    bool isSnoozed(const QString& version) const;
    void snooze(const QString& version);
    // A version whose installer was refused; it and every older one are not offered again.
    static inline const QString kRefusedKey = QStringLiteral("m_update_refused");
    bool isRefused(const QString& version) const;
    void refuse(const QString& version);

    // The service's download page: the release feed's folder.
    QString downloadPage() const;

private:
    Platform _p;
};

} // namespace mirvalo
