#pragma once

#include "api/referral_stats.h"
#include "app/connection_notices.h"
#include "app/main_shell.h"
#include "app/root_state.h"
#include "parental/parental_schedule.h"
#include "ui/screens/account_card_model.h"
#include "ui/screens/edit_text_model.h"

#include <QCoroTask>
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

// The account tab's settings and extra cards: Telegram, the connection details with the key and
// the link for other apps, invitations, parental control, and the three Windows switches (start
// with Windows, connect on launch, minimise to tray). It reads the shell's account and feeds the
// frame `detaching` and `referralShown`. Confirmations and the invite-code dialog are requests the
// view fulfils (`confirm`, `edit`).
// The base is named in full so that the QML type registrar finds it.
class AccountExtrasModel : public mirvalo::AccountCardModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool detaching READ detaching NOTIFY telegramChanged)
    Q_PROPERTY(bool referralShown READ referralShown NOTIFY referralChanged)
    // {linked, line}.
    Q_PROPERTY(QVariantMap telegram READ telegram NOTIFY telegramChanged)
    // [{key, label, value, copyable}]: server, deviceLimit, speed, subKey, vlessLink (when there is
    // one), accountId.
    Q_PROPERTY(QVariantList connectionRows READ connectionRows NOTIFY connectionChanged)
    // {total, active, bonus, code, link (bool), canApply, invitedBy}; empty while not loaded.
    Q_PROPERTY(QVariantMap referral READ referral NOTIFY referralChanged)
    // Parental control on this installation, and the child's card lines.
    Q_PROPERTY(bool parentalOn READ parentalOn NOTIFY parentalChanged)
    Q_PROPERTY(QStringList childLines READ childLines NOTIFY parentalChanged)
    // -1 unknown, 0 off, 1 on.
    Q_PROPERTY(int autostart READ autostart NOTIFY switchesChanged)
    Q_PROPERTY(bool autostartBusy READ autostartBusy NOTIFY switchesChanged)
    Q_PROPERTY(bool autoconnect READ autoconnect NOTIFY switchesChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY switchesChanged)
    // Tray balloons about what the tunnel does on its own.
    Q_PROPERTY(bool connectionNotices READ connectionNotices NOTIFY switchesChanged)
    // "system", "ru" or "en".
    Q_PROPERTY(QString language READ language NOTIFY switchesChanged)

    Q_PROPERTY(EditTextModel* edit READ edit NOTIFY dialogsChanged)

public:
    // The keys the launch and the window shell read.
    static inline const QString& kAutoconnectKey = MainShell::kAutoconnectKey;
    static inline const QString& kCloseToTrayKey = RootState::kCloseToTrayKey;
    static inline const QString& kConnectionNoticesKey = ConnectionNotices::kEnabledKey;

    explicit AccountExtrasModel(QObject* parent = nullptr);
    ~AccountExtrasModel() override;

    bool detaching() const { return _detaching; }
    bool referralShown() const { return _ref.has_value(); }
    QVariantMap telegram() const;
    QVariantList connectionRows() const;
    QVariantMap referral() const;
    bool parentalOn() const;
    QStringList childLines() const;
    int autostart() const { return _autostart ? int(*_autostart) : -1; }
    bool autostartBusy() const { return _autostartBusy; }
    bool autoconnect() const { return _autoconnect; }
    bool closeToTray() const { return _closeToTray; }
    bool connectionNotices() const { return _connectionNotices; }
    QString language() const;

    EditTextModel* edit() const { return _edit; }

    // Telegram.
    Q_INVOKABLE void attachTelegram();
    Q_INVOKABLE void confirmDetach();
    // Copies what a row or button names ("subKey", "vlessLink", "refLink", "refCode", "invite");
    // a row without a value does nothing.
    Q_INVOKABLE void copy(const QString& what);
    Q_INVOKABLE void applyInviteCode();
    // The Windows switches and the language.
    Q_INVOKABLE void setAutostart(bool on);
    Q_INVOKABLE void setAutoconnect(bool on);
    Q_INVOKABLE void setCloseToTray(bool on);
    Q_INVOKABLE void setConnectionNotices(bool on);
    Q_INVOKABLE void setLanguage(const QString& name);

    const std::optional<ReferralStats>& ref() const { return _ref; }

Q_SIGNALS:
    void telegramChanged();
    void connectionChanged();
    void referralChanged();
    void parentalChanged();
    // Start with Windows, connect on launch, minimise to tray, the language.
    void switchesChanged();

protected:
    void _followShell(AccountShell& shell) override;
    void _followServices(AccountServices& services) override;
    void _load() override;

private:
    QCoro::Task<void> _loadRef();
    QCoro::Task<void> _loadAutostart();
    void _copy(const QString& text, const QString& word);
    void _onAccountChanged();
    QCoro::Task<void> _detach();
    QCoro::Task<void> _setAutostart(bool on);
    QCoro::Task<void> _afterInvite(bool accepted);
    std::optional<QString> _copyValue(const QString& what) const;

    std::optional<qint64> _telegramId;

    std::optional<ReferralStats> _ref;
    bool _detaching = false;
    std::optional<bool> _autostart;
    bool _autostartBusy = false;
    bool _autoconnect = false;
    bool _closeToTray = false;
    bool _connectionNotices = true;

    EditTextModel* _edit = nullptr;
};

} // namespace mirvalo
