#pragma once

#include "api/account.h"
#include "api/server_item.h"
#include "platform/timing.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace mirvalo {

class MainShell;

// What the account screen takes from the main shell: the account, the loading flag and error, the
// selected server, the reload, renewal, Telegram linking and sign-out, and the message bar. The
// shell fulfils it (MainShellAccountFace); tests fake it.
class AccountShell : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const std::optional<Account>& account() const = 0;
    // The shell is loading the account for the first time.
    virtual bool loading() const = 0;
    // The last load's error; with an account as well it was a refresh that failed.
    virtual std::optional<QString> loadError() const = 0;
    virtual ServerItem server() const = 0;
    // Reloads the account; ends when the load has ended.
    virtual QCoro::Task<void> reload() = 0;
    virtual void renew() = 0;
    virtual void attachTelegram() = 0;
    virtual void logout() = 0;
    // A transient message bar, for the usual time or for `duration`.
    virtual void showNotice(const QString& text) = 0;
    virtual void showNotice(const QString& text, Ms duration) = 0;

Q_SIGNALS:
    void accountChanged();
    void loadingChanged();
    void loadErrorChanged();
    void serverChanged();
};

// The main shell as the account screen sees it.
class MainShellAccountFace final : public AccountShell {
    Q_OBJECT
public:
    explicit MainShellAccountFace(MainShell& shell, QObject* parent = nullptr);

    const std::optional<Account>& account() const override;
    bool loading() const override;
    std::optional<QString> loadError() const override;
    ServerItem server() const override;
    QCoro::Task<void> reload() override;
    void renew() override;
    void attachTelegram() override;
    void logout() override;
    void showNotice(const QString& text) override;
    void showNotice(const QString& text, Ms duration) override;

private:
    QPointer<MainShell> _shell;
};

// What a view hands a model as its `shell`: a face it is given, or one it makes over a MainShell.
class AccountShellInput {
public:
    // False (and a log line) for anything else; nothing changes then.
    bool set(QObject* shell);
    // A face of the caller's (tests); not owned.
    void setFace(AccountShell* face);
    AccountShell* face() const { return _face.data(); }
    QObject* given() const { return _given.data(); }

private:
    QPointer<AccountShell> _face;
    std::unique_ptr<AccountShell> _own;
    QPointer<QObject> _given;
};

} // namespace mirvalo
