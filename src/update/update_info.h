#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

namespace mirvalo {

// A release newer than the running client (or one the running client must move to).
struct UpdateInfo {
    // Cleaned: "1.10.0", never "v1.10.0-beta".
    QString version;
    // The release page; the service's download page when the release names none.
    QString htmlUrl;
    // Asset file name → download URL; only https URLs are ever taken in.
    QMap<QString, QString> assets;
    bool mandatory = false;
    // The service's download page (ends with "/"), where an installer the release does not list is.
    QString downloadPage;
    // Asset file name → its SHA-256 in lower-case hex, when the feed gave one.
    QMap<QString, QString> digests;

    // "Mirvalo-Setup-1.10.0.exe".
    QString installerName() const;
    // The installer's URL: the release's asset of that name, else the download page + the name.
    QString assetUrl() const;
    // The installer's expected SHA-256 (lower-case hex), empty when the feed gave none.
    QString installerSha256() const { return digests.value(installerName()); }

    bool operator==(const UpdateInfo&) const = default;
};

// How an installation attempt ended.
enum class UpdateOutcome {
    failed,
    // Kept for callers that test it; never produced on this platform.
    needPermission,
    // The installer's signature or its own version was refused: that version is not offered again.
    refused,
    // The installer started and the client is ending for it: nothing more to show or open.
    installing,
};

} // namespace mirvalo
