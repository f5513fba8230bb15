/*
 * Takes a release from offer to running installer, then ends the client. run first swaps in a
 * newer release if a fresh check finds one, then _windows downloads the file, verifies its
 * signature, compares versions, runs the caller's preparation and starts it, in that order. A step
 * that does not pass ends the attempt through failed or refused, which also write the log line.
 * The updater can be destroyed during a wait, so a QPointer is tested before members are used
 * again.
 */
#include "update/updater.h"

#include "update/code_signature.h"
#include "update/update_check.h"
#include "update/update_check_rules.h"

#include "platform/signal_wait.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <exception>

namespace mirvalo {

// The check and the signature verifier are held by reference and must outlive the updater. Any
// hook may be left empty; each is tested before its call.
Updater::Updater(Platform platform, UpdateCheck& check, CodeSignature& signature, Hooks hooks,
                 QObject* parent)
    : QObject(parent)
    , _p(platform)
    , _check(check)
    , _signature(signature)
    , _hooks(std::move(hooks)) {}

UpdateOutcome Updater::failed(const QString& why) {
    if (_hooks.log) {
        _hooks.log(QStringLiteral("update: not installed: %1").arg(why));
    }
    return UpdateOutcome::failed;
}

// Borrows failed for the log line and drops its result. The hook runs before the return, so its
// listener knows the version and signer before the caller sees the outcome.
UpdateOutcome Updater::refused(const QString& version, const QString& signer, const QString& why) {
    failed(why);
    if (_hooks.refused) {
        _hooks.refused(version, signer);
    }
    return UpdateOutcome::refused;
}

// The installer may be newer than the offer but must be strictly newer than the running client.
// Running 1.1.0 and offered 1.2.0, an installer of 1.2.0 or 1.3.0 passes and one of 1.1.0 does
// not; running 1.2.0, an installer of 1.2.0 is turned down by the last test.
QString Updater::versionRefusal(const QString& installer, const QString& offered) const {
    if (!parseVersion(installer)) {
        return QStringLiteral("the installer names no version of its own");
    }
    if (UpdateCheck::isNewer(offered, installer)) {
        return QStringLiteral("the installer is %1, older than the offered %2").arg(installer, offered);
    }
    const QString running = _p.system.appVersion();
    if (!UpdateCheck::isNewer(installer, running)) {
        return QStringLiteral("the installer is %1, not newer than the running %2").arg(installer, running);
    }
    return {};
}

QString Updater::installerPath(const QString& version) const {
    // The version becomes part of a file name, so it must not bring path parts along: "1.10.0"
    // matches, "v1.10.0" and "../1" do not.
    static const QRegularExpression kVersion(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    const QString dir = _p.system.protectedDir();
    // A version of the wrong form gives the same empty path as a missing folder, and _windows
    // stops on it before downloading.
    if (dir.isEmpty() || !kVersion.match(version).hasMatch()) {
        return {};
    }
    return QDir(dir).filePath(QStringLiteral("Mirvalo-Setup-%1.exe").arg(version));
}

QCoro::Task<UpdateOutcome> Updater::run(UpdateInfo info, BeforeInstall beforeInstall, Progress progress) {
    QPointer<Updater> self(this);
    try {
        const std::optional<UpdateInfo> latest = co_await _check.check();
        if (!self) {
            co_return UpdateOutcome::failed;
        }
        // The whole record is replaced, so version, URL and digest keep describing the same
        // release.
        if (latest && UpdateCheck::isNewer(latest->version, info.version)) {
            info = *latest;
        }
    } catch (const std::exception&) {
        // The release at hand is still good.
    }
    // Needed again because a check that threw skipped the test inside the try.
    if (!self) {
        co_return UpdateOutcome::failed;
    }
    try {
        // Awaited inside the try, so that what _windows throws is caught here and becomes an
        // ordinary failure.
        co_return co_await _windows(info, beforeInstall, progress);
    } catch (const std::exception& e) {
        co_return self ? failed(QString::fromUtf8(e.what())) : UpdateOutcome::failed;
    }
}

QCoro::Task<DownloadResult> Updater::_download(QString url, QString target, QString sha256,
                                               Progress progress) {
    const QFileInfo leftover(target);
    // A leftover of kMinBytes or less is not considered for reuse and goes straight to the
    // download. _windows has already turned away an empty digest, so for its calls reuse depends
    // on the hash matching.
    if (leftover.exists() && leftover.size() > InstallerDownload::kMinBytes) {
        // A file an earlier attempt left: reused only when it is the file the feed names.
        if (sha256.isEmpty() || fileSha256(target) == sha256) {
            // No download will report progress on this path, so the bar is filled here.
            if (progress) {
                progress(1.0);
            }
            co_return DownloadResult{true, {}};
        }
        QFile::remove(target);
    }
    InstallerDownload job;
    job.url = QUrl(url);
    job.target = target;
    job.sha256 = sha256;
    job.connectTimeout = _p.timing.updateConnectTimeout;
    job.receiveTimeout = _p.timing.updateDownloadReceiveTimeout;
    job.wholeFloor = _p.timing.updateDownloadFloor;
    job.extraCa = _p.endpoints.extraCaCertificates;
    job.progress = std::move(progress);
    co_return co_await downloadInstaller(std::move(job));
}

QCoro::Task<UpdateOutcome> Updater::_windows(UpdateInfo info, BeforeInstall beforeInstall,
                                             Progress progress) {
    QPointer<Updater> self(this);
    const QString url = info.assetUrl();
    const QString target = installerPath(info.version);
    if (target.isEmpty()) {
        co_return failed(QStringLiteral("no protected folder for the installer"));
    }
    // Without the feed's digest nothing ties the file to the release: the release page instead.
    const QString sha256 = info.installerSha256();
    if (sha256.isEmpty()) {
        co_return failed(QStringLiteral("the feed gave no SHA-256 for the installer"));
    }
    const DownloadResult downloaded = co_await _download(url, target, sha256, progress);
    if (!self) {
        co_return UpdateOutcome::failed;
    }
    if (!downloaded.ok) {
        co_return failed(QStringLiteral("download: %1").arg(downloaded.reason));
    }
    const SignatureVerdict verdict = co_await _signature.verify(target, QUrl(url));
    if (!self) {
        co_return UpdateOutcome::failed;
    }
    if (!verdict.valid) {
        // Removed because its digest matched the feed: left in place, the next attempt would reuse
        // it and be refused again.
        QFile::remove(target);
        co_return refused(info.version, verdict.signer, QStringLiteral("signature: %1").arg(verdict.reason));
    }
    // No downgrade: the version the signature vouches for, not the feed's word.
    if (const QString why = versionRefusal(verdict.version, info.version); !why.isEmpty()) {
        QFile::remove(target);
        // The signature itself was good here, so no signer is passed and the refusal names only
        // the version.
        co_return refused(info.version, QString(), QStringLiteral("version: %1").arg(why));
    }
    if (_hooks.installing) {
        _hooks.installing(info.version);
    }
    if (beforeInstall) {
        try {
            co_await beforeInstall();
        } catch (const std::exception&) {
            // The installer stops what still runs.
        }
        // Placed after the catch so that it covers both a finished and a failed preparation.
        if (!self) {
            co_return UpdateOutcome::failed;
        }
    }
    // When the start fails the file stays, and a later attempt can reuse it by its digest without
    // downloading again.
    if (!_p.commands.startDetached(QDir::toNativeSeparators(target), kInstallerArguments)) {
        co_return failed(QStringLiteral("the installer did not start"));
    }
    if (_hooks.log) {
        _hooks.log(QStringLiteral("update: installer %1 started").arg(info.version));
    }
    co_await pauseFor(this, _p.timing.updateInstallerPause);
    if (!self) {
        co_return UpdateOutcome::failed;
    }
    if (_hooks.removeTrayIcon) {
        _hooks.removeTrayIcon();
    }
    if (_hooks.quit) {
        // The hook may return before the process is gone; the caller then still gets an outcome.
        _hooks.quit(0);
    }
    // The process is ending: the caller shows nothing more (no failure, no release page).
    co_return UpdateOutcome::installing;
}

} // namespace mirvalo
