#pragma once

#include "api/account.h"

#include "ui/notify_groups.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqml.h>
#include <optional>

namespace mirvalo {

class MainShell;

// When a trial account's banner is due, and what it says.
struct TrialBanner {
    // The trial's end (local time) while the banner is due: a trial, not awaiting activation, whose
    // end is at most 72 hours ahead and at most 14 days past.
    static std::optional<QDateTime> dueFor(const std::optional<Account>& account, const QDateTime& now);
    // "Your trial has ended", "…ends today", "…ends tomorrow" or "Trial: N days left", counted in
    // calendar days of local time (a daylight-saving hour between them does not change the count).
    static QString titleFor(const QDateTime& expiresAt, const QDateTime& now);
    static QString subtitleFor(const QDateTime& expiresAt, const QDateTime& now);
    // The next instant at which the banner's look or presence can change after `now`.
    static QDateTime nextChange(const QDateTime& expiresAt, const QDateTime& now);
};

// The trial banner over the main shell: shown while due and not closed during this shell's life.
// Its texts change by themselves at local midnight and when the trial ends.
class TrialBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY bannerChanged)
    Q_PROPERTY(QString title READ title NOTIFY bannerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY bannerChanged)
    // The language in force (bound to Texts.code).
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
public:
    explicit TrialBannerModel(QObject* parent = nullptr);

    QObject* shell() const;
    void setShell(QObject* shell);
    QString lang() const { return _lang; }
    void setLang(const QString& lang);

    bool shown() const;
    QString title() const;
    QString subtitle() const;

    // "Renew": the shell's renewal flow.
    Q_INVOKABLE void onRenew();
    // The cross: hidden for the rest of the shell's life; nothing is stored.
    Q_INVOKABLE void onClose();

Q_SIGNALS:
    void shellChanged();
    void bannerChanged();
    void langChanged();

private:
    std::optional<QDateTime> _due() const;
    QDateTime _now() const;
    void _update();

    QPointer<MainShell> _shell;
    QString _lang;
    QTimer _next;

    NotifyGroups _groups{this, &TrialBannerModel::bannerChanged, &TrialBannerModel::langChanged};
};

} // namespace mirvalo
