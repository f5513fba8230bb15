#pragma once

#include "ui/notify_groups.h"
#include "ui/screens/account_services.h"
#include "ui/screens/account_shell.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>

namespace mirvalo {

struct Account;

// What the account tab's models share: the shell, the services and the language the view hands
// them, the loaders started once both the shell and the services are there, and the one
// confirmation at a time that the view answers.
class AccountCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the account tab's models")
    // Inputs. `shell`: the MainShell (or any AccountShell).
    Q_PROPERTY(QObject* shell READ shellObject WRITE setShell NOTIFY inputsChanged)
    Q_PROPERTY(AccountServices* services READ services WRITE setServices NOTIFY inputsChanged)
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
    // The open confirmation {title, text, action, danger}; empty when none.
    Q_PROPERTY(QVariantMap confirm READ confirm NOTIFY dialogsChanged)

public:
    ~AccountCardModel() override;

    QObject* shellObject() const;
    void setShell(QObject* shell);
    // A face of the caller's (tests); not owned.
    void setShellFace(AccountShell* shell);
    AccountServices* services() const { return _services; }
    void setServices(AccountServices* services);
    QString lang() const { return _lang; }
    void setLang(const QString& lang);

    QVariantMap confirm() const { return _confirm ? _confirm->view : QVariantMap(); }
    // The open confirmation's answer.
    Q_INVOKABLE void answerConfirm(bool confirmed);

Q_SIGNALS:
    void inputsChanged();
    void langChanged();
    void dialogsChanged();

protected:
    explicit AccountCardModel(QObject* parent);

    // What the model follows of a shell or services just given (their signals).
    virtual void _followShell(AccountShell& shell) = 0;
    virtual void _followServices(AccountServices& services) = 0;
    // The loaders: once, when both the shell and the services are there.
    virtual void _load() = 0;

    bool _started() const { return _loading; }
    const std::optional<Account>& _account() const;
    void _notice(const QString& text);
    // Asks the view; `run` runs when the answer is yes. None while another question is open.
    void _askConfirm(QVariantMap view, std::function<void()> run);
    bool _confirmOpen() const { return _confirm.has_value(); }
    // After any change of state: each group of the model whose values changed notifies.
    void _notify() { _groups.notify(); }

    NotifyGroups _groups{this};

    QPointer<AccountShell> _shell;
    QPointer<AccountServices> _services;
    QString _lang;

private:
    struct PendingConfirm {
        QVariantMap view;
        std::function<void()> run;
    };

    void _attachShell();
    void _start();

    AccountShellInput _shellInput;
    bool _loading = false;
    std::optional<PendingConfirm> _confirm;
};

} // namespace mirvalo
