#pragma once

#include "platform/platform.h"
#include "update/installer_download.h"
#include "update/update_info.h"

#include <QCoroTask>
#include <QObject>
#include <functional>

namespace mirvalo {

class CodeSignature;
class UpdateCheck;

// Downloads the Windows installer of a release, lets it run only when the feed named its SHA-256,
// its code signature is the maker's and its own version is the offered one or newer (and newer than
// the running client), takes the tunnel down, starts it silently and ends the client (`installing`).
// A refused signature or version gives `refused`; everything else short of the start gives `failed`;
// each with one diagnostic line saying why, and no file behind that did not pass.
class Updater : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double)>;
    // Runs before the installer starts (the tunnel's disconnect); what it throws is ignored.
    using BeforeInstall = std::function<QCoro::Task<void>()>;

    struct Hooks {
        // The tray icon goes before the process ends, or Windows keeps a dead one until hovered.
        std::function<void()> removeTrayIcon;
        // Ends the process with the code.
        std::function<void(int)> quit;
        // One diagnostic line.
        std::function<void(const QString&)> log;
        // The installer of `version` passed every check and is about to start: the views show
        // that it installs, before the tunnel goes down.
        std::function<void(const QString& version)> installing;
        // The installer of `version` was refused (signature or its own version); `signer` names
        // the certificate's holder when a signature was there.
        std::function<void(const QString& version, const QString& signer)> refused;
    };

    static inline const QStringList kInstallerArguments{QStringLiteral("/SILENT"), QStringLiteral("/SP-"),
                                                        QStringLiteral("/SUPPRESSMSGBOXES"),
                                                        QStringLiteral("/NORESTART")};

    Updater(Platform platform, UpdateCheck& check, CodeSignature& signature, Hooks hooks,
            QObject* parent = nullptr);

    // On success the process ends instead of returning.
    QCoro::Task<UpdateOutcome> run(UpdateInfo info, BeforeInstall beforeInstall, Progress progress);

    // Where the installer of `version` goes: a folder only administrators can write, since the
    // client runs elevated and starts what it finds there. Empty when there is no such folder.
    QString installerPath(const QString& version) const;

private:
    QCoro::Task<UpdateOutcome> _windows(UpdateInfo info, BeforeInstall beforeInstall, Progress progress);
    QCoro::Task<DownloadResult> _download(QString url, QString target, QString sha256, Progress progress);
    UpdateOutcome failed(const QString& why);
    UpdateOutcome refused(const QString& version, const QString& signer, const QString& why);
    // Why the installer's own version may not run, or empty when it may.
    QString versionRefusal(const QString& installer, const QString& offered) const;

    Platform _p;
    UpdateCheck& _check;
    CodeSignature& _signature;
    Hooks _hooks;
};

} // namespace mirvalo
