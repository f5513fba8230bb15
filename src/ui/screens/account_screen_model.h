#pragma once

#include "api/results.h"
#include "api/vpn_devices.h"
#include "ui/screens/account_card_model.h"
#include "ui/screens/edit_text_model.h"
#include "ui/screens/email_change_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <functional>
#include <memory>
#include <optional>

namespace mirvalo {

struct Account;

// The account tab: its frame (spinner, error state, stale banner, cards), the subscription and
// profile cards, the signed-in sessions, the VPN devices and the sign-out. The account comes from
// the shell; sessions and devices are loaded here when the tab opens. Texts follow `lang`.
// Confirmations and edit dialogs are requests the view fulfils: `confirm`, `edit`, `emailEdit`.
// The base is named in full so that the QML type registrar finds it.
class AccountScreenModel : public mirvalo::AccountCardModel {
    Q_OBJECT
    QML_ELEMENT
    // Telegram unlinking runs: the profile rows do not react.
    Q_PROPERTY(bool detaching READ detaching WRITE setDetaching NOTIFY frameChanged)
    // The referral card is on show: the later cards' entrance starts later.
    Q_PROPERTY(bool referralShown READ referralShown WRITE setReferralShown NOTIFY frameChanged)

    // Frame: the spinner, the error state or the cards.
    Q_PROPERTY(Phase phase READ phase NOTIFY frameChanged)
    Q_PROPERTY(QString barLine READ barLine NOTIFY frameChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY frameChanged)
    // The shell's error while an older account stays on show; empty: no banner.
    Q_PROPERTY(QString staleText READ staleText NOTIFY frameChanged)
    // A pull-to-refresh runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY frameChanged)
    // Entrance delay in ms by card name.
    Q_PROPERTY(QVariantMap delays READ delays NOTIFY frameChanged)
    Q_PROPERTY(bool parentalOn READ parentalOn NOTIFY frameChanged)

    // {headline, active, planLine, pill, pillRole, left, leftRole, trial, action, actionText}.
    Q_PROPERTY(QVariantMap subscription READ subscription NOTIFY subscriptionChanged)
    Q_PROPERTY(bool openingCompany READ openingCompany NOTIFY subscriptionChanged)
    // [{key, label, value}] in the order name, email, phone, password.
    Q_PROPERTY(QVariantList profileRows READ profileRows NOTIFY profileChanged)

    Q_PROPERTY(bool sessionsLoaded READ sessionsLoaded NOTIFY sessionsChanged)
    Q_PROPERTY(QString sessionsLine READ sessionsLine NOTIFY sessionsChanged)
    Q_PROPERTY(bool canRevokeOthers READ canRevokeOthers NOTIFY sessionsChanged)
    Q_PROPERTY(bool revokingOthers READ revokingOthers NOTIFY sessionsChanged)

    Q_PROPERTY(bool devicesLoaded READ devicesLoaded NOTIFY devicesChanged)
    Q_PROPERTY(QString devicesHeadline READ devicesHeadline NOTIFY devicesChanged)
    Q_PROPERTY(QString devicesNote READ devicesNote NOTIFY devicesChanged)
    // [{id, title, subtitle, isMe, pencil, renamable, revocable, revokeText, revokeEnabled}].
    Q_PROPERTY(QVariantList deviceRows READ deviceRows NOTIFY devicesChanged)
    Q_PROPERTY(bool revokingDevice READ revokingDevice NOTIFY devicesChanged)

    // The open dialogs besides a confirmation: an edit dialog, the e-mail change.
    Q_PROPERTY(EditTextModel* edit READ edit NOTIFY dialogsChanged)
    Q_PROPERTY(EmailChangeModel* emailEdit READ emailEdit NOTIFY dialogsChanged)

public:
    enum class Phase { Loading, Failed, Cards };
    Q_ENUM(Phase)

    explicit AccountScreenModel(QObject* parent = nullptr);
    ~AccountScreenModel() override;

    bool detaching() const { return _detaching; }
    void setDetaching(bool detaching);
    bool referralShown() const { return _referralShown; }
    void setReferralShown(bool shown);

    Phase phase() const;
    QString barLine() const;
    QString errorText() const;
    QString staleText() const;
    bool refreshing() const { return _refreshing; }
    QVariantMap delays() const;
    bool parentalOn() const;

    QVariantMap subscription() const;
    bool openingCompany() const { return _openingCompany; }
    QVariantList profileRows() const;

    bool sessionsLoaded() const { return _sessions.has_value(); }
    QString sessionsLine() const;
    bool canRevokeOthers() const;
    bool revokingOthers() const { return _revokingOthers; }

    bool devicesLoaded() const { return _devices.has_value(); }
    QString devicesHeadline() const;
    QString devicesNote() const;
    QVariantList deviceRows() const;
    bool revokingDevice() const { return _revokingDevice; }

    EditTextModel* edit() const { return _edit; }
    EmailChangeModel* emailEdit() const { return _emailEdit; }

    // Pull-to-refresh and the error state's "Try again": the shell reloads the account.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void renew();
    Q_INVOKABLE void openCompany();
    // "name", "email", "phone" or "password".
    Q_INVOKABLE void editProfile(const QString& row);
    Q_INVOKABLE void renameDevice(int id);
    Q_INVOKABLE void revokeDevice(int id);
    Q_INVOKABLE void revokeOthers();
    Q_INVOKABLE void logout();

    // Two columns when the width divided by the height exceeds 0.9.
    Q_INVOKABLE static bool twoColumns(qreal width, qreal height);

    const std::optional<SessionCounts>& sessions() const { return _sessions; }
    const std::optional<VpnDevices>& devices() const { return _devices; }
    const std::optional<QString>& myDeviceId() const { return _myDeviceId; }

Q_SIGNALS:
    void frameChanged();
    void subscriptionChanged();
    void profileChanged();
    void sessionsChanged();
    void devicesChanged();

protected:
    void _followShell(AccountShell& shell) override;
    void _followServices(AccountServices& services) override;
    void _load() override;

private:
    QCoro::Task<void> _refresh();
    QCoro::Task<void> _loadSessions();
    QCoro::Task<void> _loadDevices();
    QVariantMap _deviceRow(const VpnDevice& device) const;
    QCoro::Task<void> _openCompany();
    QCoro::Task<void> _revokeDeviceNow(int id);
    QCoro::Task<void> _revokeOthersNow();
    void _askConfirm(const QString& title, const QString& text, const QString& action,
                     std::function<void()> run);
    // Opens the edit dialog; `afterClose` runs once it has closed (saved or not).
    void _openEdit(std::unique_ptr<EditTextModel> model, std::function<void(bool saved)> afterClose);
    void _afterEditClosed(bool saved);
    const VpnDevice* _device(int id) const;

    bool _detaching = false;
    bool _referralShown = false;
    bool _refreshing = false;

    std::optional<SessionCounts> _sessions;
    bool _revokingOthers = false;
    std::optional<VpnDevices> _devices;
    bool _revokingDevice = false;
    int _revokingId = 0;
    std::optional<QString> _myDeviceId;
    bool _openingCompany = false;

    EditTextModel* _edit = nullptr;
    std::function<void(bool)> _editAfterClose;
    EmailChangeModel* _emailEdit = nullptr;
};

} // namespace mirvalo
