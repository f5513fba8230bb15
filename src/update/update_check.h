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

    // Trimmed, one leading "v" dropped, cut at the first "-", then at the first "+".
    static QString _clean(const QString& version);
    // The numbers of a cleaned version; none when empty or when a part is not a whole number that
    // fits in 64 bits.
    static std::optional<QList<quint64>> _parse(const QString& version);
    // Negative, zero or positive as a is older, equal or newer (missing parts count as 0).
    static int _compare(const QList<quint64>& a, const QList<quint64>& b);
    // The release a feed's list offers to a client running `running`; none when it offers nothing.
    static std::optional<UpdateInfo> _fromFeed(const QByteArray& body, const QString& running,
                                               const QString& downloadPage);
    // The feed's list when `body` is a non-empty JSON list.
    static bool _isFeed(const QByteArray& body);

private:
    Platform _p;
};

} // namespace mirvalo
