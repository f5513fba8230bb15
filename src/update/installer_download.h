#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

namespace mirvalo {

// How a download ended: `ok`, or the reason it did not (for the diagnostic line).
struct DownloadResult {
    bool ok = false;
    QString reason;
};

// One installer download into `target`. The bytes go to `target` + ".part", hashed while written;
// the file becomes `target` only when it is whole: the announced length reached, more than 1 MiB,
// the expected SHA-256 when there is one. Any failure removes the partial file. A connection that
// drops midway is resumed once from where it stopped when the server offers ranges. Only https,
// redirects included.
struct InstallerDownload {
    // Smaller than this is no installer.
    static constexpr qint64 kMinBytes = 1048576;
    // Without an announced length, a body past this is no installer either.
    static constexpr qint64 kMaxBytes = qint64(1) << 30;

    QUrl url;
    QString target;
    // Lower-case hex; empty: not checked.
    QString sha256;
    std::chrono::milliseconds connectTimeout{8000};
    // Restarts whenever bytes arrive.
    std::chrono::milliseconds receiveTimeout{120000};
    // The whole download, however the bytes trickle in, ends by this floor plus its size at
    // `minBytesPerSecond` (the announced size, else what has come so far).
    std::chrono::milliseconds wholeFloor{120000};
    qint64 minBytesPerSecond = 32 * 1024;
    QList<QSslCertificate> extraCa;
    // A fraction 0…1, at most once per whole percent, whenever the length is known.
    std::function<void(double)> progress;

    static QString partPath(const QString& target) { return target + QStringLiteral(".part"); }
};

QCoro::Task<DownloadResult> downloadInstaller(InstallerDownload job);

// The SHA-256 of a file in lower-case hex; empty when it cannot be read.
QString fileSha256(const QString& path);

} // namespace mirvalo
