#pragma once

#include "ui/notify_groups.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqml.h>
#include <optional>

namespace mirvalo {

class ParentalController;

// The banner of a controlled device while its schedule keeps the internet closed: shown while
// control is on and access closed, with the line that says when it opens. At local midnight
// "tomorrow" becomes "today" by itself.
class ParentalBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The MainShell whose parental controller the banner follows.
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY shellChanged)
    // Without a controller: whether to show, and the opening time (a date, or null for none).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)
    Q_PROPERTY(QVariant opensAt READ opensAt WRITE setOpensAt NOTIFY inputsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY bannerChanged)
    Q_PROPERTY(QString line READ line NOTIFY bannerChanged)
    // The language in force (bound to Texts.code).
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
public:
    explicit ParentalBannerModel(QObject* parent = nullptr);

    QObject* shell() const { return _shell; }
    void setShell(QObject* shell);
    void attach(ParentalController* controller);

    bool active() const { return _active; }
    void setActive(bool active);
    QVariant opensAt() const;
    void setOpensAt(const QVariant& opensAt);
    QString lang() const { return _lang; }
    void setLang(const QString& lang);

    bool shown() const;
    QString line() const;

Q_SIGNALS:
    void shellChanged();
    void inputsChanged();
    void bannerChanged();
    void langChanged();

private:
    std::optional<QDateTime> _opening() const;
    QDateTime _now() const;
    void _update();

    QPointer<QObject> _shell;
    QPointer<ParentalController> _controller;
    bool _active = false;
    std::optional<QDateTime> _opensAt;
    QString _lang;
    // Fires at the next local midnight while the banner shows.
    QTimer _midnight;

    NotifyGroups _groups{this, &ParentalBannerModel::inputsChanged, &ParentalBannerModel::bannerChanged, &ParentalBannerModel::langChanged};
};

} // namespace mirvalo
