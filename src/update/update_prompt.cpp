/*
 * Turns update checks into what the user sees: an optional offer that can be put off, or a
 * mandatory dialog. maybeCheck filters the triggers and starts _maybeCheckUpdate, which sorts the
 * result into _pendingUpdate or _mandatory and signals the views. updateMandatory then passes the
 * mandatory release to the injected run, with _progress doubling as the flag that a download is
 * on.
 */
#include "update/update_prompt.h"

#include "i18n/mstrings.h"
#include "update/update_check.h"

#include <QPointer>
#include <cmath>

namespace mirvalo {

UpdatePrompt::UpdatePrompt(UpdateCheck& check, Run run, std::function<bool(const QString&)> openExternal,
                           Clipboard* clipboard, QObject* parent)
    : QObject(parent)
    , _check(check)
    , _run(std::move(run))
    , _openExternal(std::move(openExternal))
    , _clipboard(clipboard) {}

void UpdatePrompt::maybeCheck(UpdateTrigger trigger) {
    switch (trigger) {
    case UpdateTrigger::start:
        break;
    case UpdateTrigger::earlyTimer:
        if (_pendingUpdate) {
            return;
        }
        break;
    case UpdateTrigger::periodic:
        if (_mandatoryUpdateOpen) {
            return;
        }
        _updateOffered = false;
        break;
    case UpdateTrigger::windowShown:
        _updateOffered = false;
        break;
    }
    // Once an update was found, start and earlyTimer get no further than the flag test in there;
    // the other two have cleared the flag above.
    _maybeCheckUpdate();
}

QCoro::Task<void> UpdatePrompt::_maybeCheckUpdate() {
    if (_updateOffered) {
        co_return;
    }
    QPointer<UpdatePrompt> self(this);
    const std::optional<UpdateInfo> info = co_await _check.check();
    // The prompt may be destroyed during the wait, so no member is touched before this test.
    // Without a result the flag stays false and the next trigger asks again.
    if (!self || !info) {
        co_return;
    }
    _updateOffered = true;
    if (info->mandatory) {
        // A check that lands during the dialog's download leaves _mandatory alone, so the dialog
        // keeps describing the release being fetched.
        if (!_mandatoryUpdateOpen || !downloading()) {
            _mandatory = info;
        }
        _mandatoryUpdateOpen = true;
        Q_EMIT mandatoryChanged();
        co_return;
    }
    // With 1.2.0 waiting, another 1.2.0 changes nothing, while 1.3.0 goes on to the tests below.
    if (_pendingUpdate && !UpdateCheck::isNewer(info->version, _pendingUpdate->version)) {
        co_return;
    }
    if (_check.isSnoozed(info->version) || _check.isRefused(info->version)) {
        co_return;
    }
    _pendingUpdate = info;
    Q_EMIT pendingChanged();
}

void UpdatePrompt::dismissPending() {
    if (!_pendingUpdate) {
        return;
    }
    _check.snooze(_pendingUpdate->version);
    _pendingUpdate.reset();
    Q_EMIT pendingChanged();
}

int UpdatePrompt::percent() const {
    return _progress ? int(std::lround(*_progress * 100)) : 0;
}

void UpdatePrompt::updateMandatory() {
    if (!_mandatoryUpdateOpen || !_mandatory || downloading()) {
        return;
    }
    _runMandatory();
}

QCoro::Task<void> UpdatePrompt::_runMandatory() {
    QPointer<UpdatePrompt> self(this);
    // Set before the first wait, so downloading() already holds when updateMandatory is called
    // again and no second run starts.
    _progress = 0.0;
    Q_EMIT mandatoryChanged();
    const UpdateInfo info = *_mandatory;
    const Progress progress = [self](double fraction) {
        // A report that comes after the run cleared _progress is dropped; storing it would make
        // downloading() true again and block a retry.
        if (self && self->_progress) {
            self->_progress = fraction;
            Q_EMIT self->mandatoryChanged();
        }
    };
    auto running = _run(info, progress);
    const UpdateOutcome outcome = co_await std::move(running);
    if (!self) {
        co_return;
    }
    _progress.reset();
    Q_EMIT mandatoryChanged();
    if (outcome == UpdateOutcome::needPermission) {
        Q_EMIT noticeRequested(mt(QStringLiteral("update.allowInstall")));
    } else if (outcome == UpdateOutcome::failed || outcome == UpdateOutcome::refused) {
        if (outcome == UpdateOutcome::refused) {
            // The text comes from installerRefused, which has to run before the outcome arrives
            // here.
            Q_EMIT noticeRequested(_refusal);
        }
        // The Part's failure path: the release page; the dialog now says to save and open the file.
        _browserPath = true;
        Q_EMIT mandatoryChanged();
        // A missing opener counts as a link that was not opened.
        _unopened.settle(info.htmlUrl, _openExternal && _openExternal(info.htmlUrl), _clipboard);
    }
}

void UpdatePrompt::installerStarting(const QString& /*version*/) {
    if (!_installing) {
        _installing = true;
        Q_EMIT installingChanged();
    }
}

void UpdatePrompt::installerRefused(const QString& version, const QString& signer) {
    _check.refuse(version);
    // An empty signer, as after a version refusal, selects the text without a name.
    _refusal = signer.isEmpty()
                   ? mt(QStringLiteral("update.refused"), {{QStringLiteral("version"), version}})
                   : mt(QStringLiteral("update.refusedSigner"),
                        {{QStringLiteral("version"), version}, {QStringLiteral("signer"), signer}});
}

void UpdatePrompt::dropRefused() {
    if (_pendingUpdate && _check.isRefused(_pendingUpdate->version)) {
        _pendingUpdate.reset();
        Q_EMIT pendingChanged();
    }
}

void UpdatePrompt::showPending(UpdateInfo info) {
    _pendingUpdate = std::move(info);
    Q_EMIT pendingChanged();
}

void UpdatePrompt::showMandatory(UpdateInfo info, std::optional<double> progress) {
    _mandatory = std::move(info);
    _mandatoryUpdateOpen = true;
    // Empty shows the dialog idle; 0.4 shows it downloading at 40 percent.
    _progress = progress;
    Q_EMIT mandatoryChanged();
}

} // namespace mirvalo
