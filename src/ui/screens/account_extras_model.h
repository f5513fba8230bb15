#pragma once

#include "api/referral_stats.h"
#include "app/main_shell.h"
#include "app/root_state.h"
#include "parental/parental_schedule.h"
#include "ui/screens/account_services.h"
#include "ui/screens/account_shell.h"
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
class AccountExtrasModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* shell READ shellObject WRITE setShell NOTIFY inputsChanged)
    Q_PROPERTY(AccountServices* services READ services WRITE setServices NOTIFY inputsChanged)
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY changed)

    Q_PROPERTY(bool detaching READ detaching NOTIFY changed)
    Q_PROPERTY(bool referralShown READ referralShown NOTIFY changed)
    // {linked, line}.
    Q_PROPERTY(QVariantMap telegram READ telegram NOTIFY changed)
    // [{key, label, value, copyable}]: server, deviceLimit, speed, subKey, vlessLink (when there is
    // one), accountId.
    Q_PROPERTY(QVariantList connectionRows READ connectionRows NOTIFY changed)
    // {total, active, bonus, code, link (bool), canApply, invitedBy}; empty while not loaded.
    Q_PROPERTY(QVariantMap referral READ referral NOTIFY changed)
    // Parental control on this installation, and the child's card lines.
    Q_PROPERTY(bool parentalOn READ parentalOn NOTIFY changed)
    Q_PROPERTY(QStringList childLines READ childLines NOTIFY changed)
    // -1 unknown, 0 off, 1 on.
    Q_PROPERTY(int autostart READ autostart NOTIFY changed)
    Q_PROPERTY(bool autostartBusy READ autostartBusy NOTIFY changed)
    Q_PROPERTY(bool autoconnect READ autoconnect NOTIFY changed)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY changed)
    // "system", "ru" or "en".
    Q_PROPERTY(QString language READ language NOTIFY changed)

    Q_PROPERTY(QVariantMap confirm READ confirm NOTIFY dialogsChanged)
    Q_PROPERTY(EditTextModel* edit READ edit NOTIFY dialogsChanged)

public:
    // The keys the launch and the window shell read.
    static inline const QString& kAutoconnectKey = MainShell::kAutoconnectKey;
    static inline const QString& kCloseToTrayKey = RootState::kCloseToTrayKey;

    explicit AccountExtrasModel(QObject* parent = nullptr);
    ~AccountExtrasModel() override;

    QObject* shellObject() const;
    void setShell(QObject* shell);
    // A face of the caller's (tests); not owned.
    void setShellFace(AccountShell* shell);
    AccountServices* services() const { return _services; }
    void setServices(AccountServices* services);
    QString lang() const { return _lang; }
    void setLang(const QString& lang);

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
    QString language() const;

    QVariantMap confirm() const { return _confirm ? _confirm->view : QVariantMap(); }
    EditTextModel* edit() const { return _edit; }

    // Telegram.
    Q_INVOKABLE void attachTelegram();
    Q_INVOKABLE void confirmDetach();
    Q_INVOKABLE void answerConfirm(bool confirmed);
    // Copies what a row or button names ("subKey", "vlessLink", "refLink", "refCode", "invite");
    // a row without a value does nothing.
    Q_INVOKABLE void copy(const QString& what);
    Q_INVOKABLE void applyInviteCode();
    // The Windows switches and the language.
    Q_INVOKABLE void setAutostart(bool on);
    Q_INVOKABLE void setAutoconnect(bool on);
    Q_INVOKABLE void setCloseToTray(bool on);
    Q_INVOKABLE void setLanguage(const QString& name);

    // The steps, public for the tests.
    QCoro::Task<void> _loadRef();
    QCoro::Task<void> _loadAutostart();
    void _copy(const QString& text, const QString& word);
    // "07:30–21:00", or "no time limit" without a window.
    static QString _window(const std::optional<ParentalWindow>& window);
    const std::optional<ReferralStats>& ref() const { return _ref; }
    // The first 8 characters and "…", or "—" when the key is missing or shorter.
    static QString _keyShown(const std::optional<QString>& key);

Q_SIGNALS:
    void inputsChanged();
    void changed();
    void dialogsChanged();

private:
    struct PendingConfirm {
        QVariantMap view;
        std::function<void()> run;
    };

    const std::optional<Account>& _account() const;
    void _attachShell();
    void _start();
    void _onAccountChanged();
    void _notice(const QString& text);
    QCoro::Task<void> _detach();
    QCoro::Task<void> _setAutostart(bool on);
    QCoro::Task<void> _afterInvite(bool accepted);
    std::optional<QString> _copyValue(const QString& what) const;

    AccountShellInput _shellInput;
    QPointer<AccountShell> _shell;
    QPointer<AccountServices> _services;
    QString _lang;
    bool _started = false;
    std::optional<qint64> _telegramId;

    std::optional<ReferralStats> _ref;
    bool _detaching = false;
    std::optional<bool> _autostart;
    bool _autostartBusy = false;
    bool _autoconnect = false;
    bool _closeToTray = false;

    std::optional<PendingConfirm> _confirm;
    EditTextModel* _edit = nullptr;
};

} // namespace mirvalo
