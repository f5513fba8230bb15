/*
 * Mirrors the shell's update offer into a banner and drives one download-and-install run at a
 * time. _sync() copies the offer and the installing flag from the shell, and _update() runs the
 * coroutine that reports progress and handles the outcome. Both write _progress: while it holds a
 * value a run is under way, and clearing it returns the banner to the idle look.
 */
#include "ui/screens/update_banner_model.h"

#include "app/main_shell.h"
#include "i18n/mstrings.h"
#include "ui/screens/shell_binding.h"

#include <cmath>

namespace mirvalo {

UpdateBannerModel::UpdateBannerModel(QObject* parent)
    : QObject(parent) {}

QObject* UpdateBannerModel::shell() const {
    return _shell.data();
}

void UpdateBannerModel::setShell(QObject* shell) {
    if (!rebindShell(_shell, shell, this)) {
        return;
    }
    if (_shell) {
        QObject::connect(_shell, &MainShell::updateChanged, this, &UpdateBannerModel::_sync);
    }
    _sync();
    Q_EMIT shellChanged();
}

// A repeated signal for the same version keeps _progress, so a running download does not lose its
// bar.
void UpdateBannerModel::_sync() {
    const std::optional<UpdateInfo> info = _shell ? _shell->update() : std::nullopt;
    if (!info || !_info || info->version != _info->version) {
        _progress.reset(); // another release, or none: whatever ran was for the old one
    }
    _info = info;
    _installing = _shell && _shell->updateInstalling();
    _groups.notify();
}

int UpdateBannerModel::percent() const {
    return int(std::lround(progressValue() * 100));
}

void UpdateBannerModel::onLater() {
    if (_shell && !downloading()) {
        _shell->onDismissUpdate();
    }
}

void UpdateBannerModel::showProgress(std::optional<double> progress) {
    _progress = progress;
    _groups.notify();
}

QCoro::Task<void> UpdateBannerModel::_update() {
    // A set _progress doubles as the lock against a second run. It is set below before the first
    // suspension, so a quick second press already finds it.
    if (_progress || _installing || !_info || !_shell) {
        co_return;
    }
    QPointer<UpdateBannerModel> self(this);
    // A copy, because _sync() may replace _info while the download is awaited; the copy also tells
    // afterwards whether the offer is still the same version.
    const UpdateInfo info = *_info;
    _progress = 0.0;
    _groups.notify();
    const std::function<void(double)> progress = [self](double fraction) {
        // A fraction arriving after _progress was cleared must not bring the bar back.
        if (self && self->_progress) {
            self->_progress = fraction;
            self->_groups.notify();
        }
    };
    auto running = _shell->runUpdate(info, progress);
    const UpdateOutcome outcome = co_await std::move(running);
    // A banner gone meanwhile (the model, or the shell's offer) sets nothing.
    if (!self || !_shell || !_info || _info->version != info.version) {
        co_return;
    }
    if (outcome == UpdateOutcome::installing) {
        co_return; // the client is ending for the installer: the installing look stays
    }
    _progress.reset();
    _groups.notify();
    // Both failures open the release page, but only a refusal withdraws the offer; after a plain
    // failure the banner stays and the update can be tried again.
    if (outcome == UpdateOutcome::failed) {
        _shell->showNotice(mt(QStringLiteral("update.failed")));
        _shell->openLink(info.htmlUrl);
    } else if (outcome == UpdateOutcome::refused) {
        _shell->showNotice(_shell->updateRefusal());
        _shell->openLink(info.htmlUrl);
        _shell->dropRefusedUpdate(); // not offered again until a newer version is out
    }
}

} // namespace mirvalo
