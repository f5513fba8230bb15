/*
 * Makes or takes over a folder that others cannot write to, and reports a failure as an empty
 * optional with a reason. Windows hands the work to the win helpers and only converts paths and
 * texts. Elsewhere the folder is checked, moved aside if it is not ours, and created, with a
 * second round in case something appears at the path meanwhile.
 */
#include "platform/protected_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "platform/win/win_protected_folder.h"
#else
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mirvalo {

namespace {

// Lets a caller fail in one return statement; `why` may be null.
std::optional<QString> refuse(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

#ifdef Q_OS_WIN

std::optional<QString> makeProtectedFolder(const QString& path, QString* why) {
    std::wstring error;
    if (!win::makeProtectedFolder(QDir::toNativeSeparators(path).toStdWString(), error))
        return refuse(why, QString::fromStdWString(error));
    return QDir::cleanPath(path);
}

std::optional<QString> protectedFolder(QString* why) {
    std::wstring error;
    const std::wstring path = win::protectedFolder(error);
    // The helper signals failure by an empty path.
    if (path.empty())
        return refuse(why, QString::fromStdWString(error));
    return QDir::fromNativeSeparators(QString::fromStdWString(path));
}

#else

namespace {

// Reads errno, so call it straight after the system call that failed, before anything else can
// change it.
std::optional<QString> posixError(QString* why, const char* what, const QString& path) {
    return refuse(why, QStringLiteral("%1 %2: %3")
                           .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

std::optional<QString> makeProtectedFolder(const QString& path, QString* why) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QByteArray native = QFile::encodeName(clean);
    // Makes only the parents; the folder itself is left to mkdir below, which sets its mode from
    // the start. A failure here surfaces in the calls that follow.
    QDir().mkpath(QFileInfo(clean).absolutePath());
    for (int round = 0; round < 2; ++round) {
        struct stat st {};
        // lstat looks at a link itself, where stat would report the folder behind it.
        if (::lstat(native.constData(), &st) == 0) {
            // Only a real folder of our own is taken over; a link, a file or a folder of another user
            // is moved out of the way.
            if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
                // A folder made earlier may have a wider mode, so it is narrowed before use.
                if (::chmod(native.constData(), 0700) != 0)
                    return posixError(why, "chmod", clean);
                return clean;
            }
            // The round number keeps the second name apart from the first: process 4210 uses the
            // endings 4210-0 and 4210-1.
            const QByteArray aside = native + ".untrusted-" + QByteArray::number(qint64(::getpid())) + "-" +
                                     QByteArray::number(round);
            if (::rename(native.constData(), aside.constData()) != 0)
                return posixError(why, "moving aside", clean);
        } else if (errno != ENOENT) {
            return posixError(why, "lstat", clean);
        }
        if (::mkdir(native.constData(), 0700) == 0)
            return clean;
        // EEXIST means something took the name after the check, so the next round inspects it
        // afresh. Other errors would not go away by repeating.
        if (errno != EEXIST)
            return posixError(why, "mkdir", clean);
    }
    return refuse(why, QStringLiteral("the folder %1 keeps being replaced").arg(clean));
}

std::optional<QString> protectedFolder(QString* why) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        return refuse(why, QStringLiteral("no application data folder"));
    return makeProtectedFolder(QDir(base).filePath(QStringLiteral("protected")), why);
}

#endif

} // namespace mirvalo
