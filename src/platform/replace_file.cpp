#include "platform/replace_file.h"

#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace mirvalo {

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes) {
    // Beside the target, so that the rename stays on one volume; made new and only for this process.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    file.close();
    // Replaces an existing file in one step on both systems (MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING on Windows); QFile::rename refuses an existing target.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(file.fileName().toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error)
        return QString::fromStdString(error.message());
    file.setAutoRemove(false);
    return std::nullopt;
}

} // namespace mirvalo
