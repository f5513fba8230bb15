#pragma once

#include "platform/link_fallback.h"
#include "update/update_info.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

namespace mirvalo {

class UpdateCheck;

// What starts an update check. Each asks for something different: the start checks, the two early
// timers only while no optional update waits, the periodic timer and the window's return forget the
// earlier offer first (the periodic one not while the mandatory dialog shows).
enum class UpdateTrigger { start, earlyTimer, periodic, windowShown };

// The root's side of updates: when to check, the optional update the main shell's banner offers,
// and the mandatory dialog that cannot be closed.
class UpdatePrompt : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool mandatoryOpen READ mandatoryOpen NOTIFY mandatoryChanged)
    // The mandatory dialog's download is running, and its whole percent.
    Q_PROPERTY(bool downloading READ downloading NOTIFY mandatoryChanged)
    Q_PROPERTY(int percent READ percent NOTIFY mandatoryChanged)
    // The installer passed its checks and starts; the client ends next.
    Q_PROPERTY(bool installing READ installing NOTIFY installingChanged)
    // A run of the mandatory update failed and its release page opened in the browser.
    Q_PROPERTY(bool browserPath READ browserPath NOTIFY mandatoryChanged)
    // That release page when the system could not open it, to be copied.
    Q_PROPERTY(LinkFallback* unopened READ unopened CONSTANT)
public:
    using Progress = std::function<void(double)>;
    // The installation: `Updater::run` with the tunnel's disconnect before the installer starts.
    using Run = std::function<QCoro::Task<UpdateOutcome>(UpdateInfo, Progress)>;

    // `openExternal` tells whether the system took the link; one it did not is offered to be copied
    // into `clipboard` (none: only the dialog's text says where to go).
    UpdatePrompt(UpdateCheck& check, Run run, std::function<bool(const QString&)> openExternal,
                 Clipboard* clipboard = nullptr, QObject* parent = nullptr);

    // The root's one hook.
    void maybeCheck(UpdateTrigger trigger);

    const std::optional<UpdateInfo>& pendingUpdate() const { return _pendingUpdate; }
    // The banner's "Later": the version is put off for three days and the banner goes.
    void dismissPending();
    // The installation the banner and the dialog run.
    QCoro::Task<UpdateOutcome> install(UpdateInfo info, Progress progress) {
        return _run(std::move(info), std::move(progress));
    }

    bool mandatoryOpen() const { return _mandatoryUpdateOpen; }
    bool downloading() const { return _progress.has_value(); }
    int percent() const;
    const std::optional<UpdateInfo>& mandatoryUpdate() const { return _mandatory; }
    // The mandatory dialog's "Update"; ignored while its download runs.
    Q_INVOKABLE void updateMandatory();
    // For the screenshots: an optional update as a check finds it.
    void showPending(UpdateInfo info);
    // For the screenshots: the dialog as it looks at a given point.
    void showMandatory(UpdateInfo info, std::optional<double> progress);

    bool updateOffered() const { return _updateOffered; }

    bool installing() const { return _installing; }
    bool browserPath() const { return _browserPath; }
    LinkFallback* unopened() { return &_unopened; }
    // The installer of `version` is about to start (the Updater's hook).
    void installerStarting(const QString& version);
    // The installer of `version` was refused: put off until a newer version, and the offer goes.
    // The text that says so, naming `signer` when there was one.
    void installerRefused(const QString& version, const QString& signer);
    // The last refusal's text for the user; empty when none.
    const QString& refusal() const { return _refusal; }
    // The banner said so: a pending offer of a refused version goes.
    void dropRefused();

Q_SIGNALS:
    void pendingChanged();
    void mandatoryChanged();
    // A short message for the user (the installer needs a permission first).
    void noticeRequested(const QString& text);
    void installingChanged();

private:
    QCoro::Task<void> _maybeCheckUpdate();
    QCoro::Task<void> _runMandatory();

    UpdateCheck& _check;
    Run _run;
    std::function<bool(const QString&)> _openExternal;
    Clipboard* _clipboard = nullptr;
    LinkFallback _unopened;
    bool _updateOffered = false;
    bool _mandatoryUpdateOpen = false;
    std::optional<UpdateInfo> _pendingUpdate;
    std::optional<UpdateInfo> _mandatory;
    std::optional<double> _progress;
    bool _installing = false;
    bool _browserPath = false;
    QString _refusal;
};

} // namespace mirvalo
