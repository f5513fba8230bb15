#pragma once

#include "update/update_info.h"

#include "ui/notify_groups.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>
#include <optional>

namespace mirvalo {

class MainShell;

// The optional update's banner: "Later" puts the version off, "Update" downloads and installs it
// with the download's progress shown in place of the buttons. A failed run returns to the idle look
// with a notice and opens the release page.
class UpdateBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY offerChanged)
    Q_PROPERTY(QString version READ version NOTIFY offerChanged)
    // A download runs; its fraction 0…1 and whole percent.
    Q_PROPERTY(bool downloading READ downloading NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progressValue NOTIFY progressChanged)
    Q_PROPERTY(int percent READ percent NOTIFY progressChanged)
    // The installer passed its checks and starts: the client ends next.
    Q_PROPERTY(bool installing READ installing NOTIFY progressChanged)
public:
    explicit UpdateBannerModel(QObject* parent = nullptr);

    QObject* shell() const;
    void setShell(QObject* shell);

    bool shown() const { return _info.has_value(); }
    QString version() const { return _info ? _info->version : QString(); }
    bool downloading() const { return _progress.has_value() && !_installing; }
    bool installing() const { return _installing; }
    double progressValue() const { return _progress.value_or(0.0); }
    int percent() const;

    Q_INVOKABLE void onLater();
    // "Update"; ignored while a download runs.
    Q_INVOKABLE void update() { _update(); }
    // For the screenshots: the downloading look at a given point.
    void showProgress(std::optional<double> progress);

Q_SIGNALS:
    void shellChanged();
    // The banner and the version it offers.
    void offerChanged();
    // The download and the installer.
    void progressChanged();

private:
    QCoro::Task<void> _update();
    void _sync();

    QPointer<MainShell> _shell;
    std::optional<UpdateInfo> _info;
    std::optional<double> _progress;
    bool _installing = false;

    NotifyGroups _groups{this, &UpdateBannerModel::offerChanged, &UpdateBannerModel::progressChanged};
};

} // namespace mirvalo
