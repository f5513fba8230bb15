#pragma once

#include "ui/signin/sign_in_form.h"

#include <QCoroTask>

namespace mirvalo {

// The page that asks a signed-in account without an e-mail address for one: send a code, confirm
// it (merging accounts when the address is taken), check an address added elsewhere, or sign out.
// The outcome comes as `done()` or `logoutRequested()`.
// The base is named in full so that the QML type registrar finds it.
class EmailRequiredViewModel : public mirvalo::SignInForm {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(bool sent READ sent NOTIFY stepChanged)
    Q_PROPERTY(bool merge READ merge NOTIFY stepChanged)
    // "The code went to …", with the address as typed.
    Q_PROPERTY(QString sentTo READ sentTo NOTIFY stepChanged)
public:
    explicit EmailRequiredViewModel(QObject* parent = nullptr);

    const QString& email() const { return _email; }
    void setEmail(const QString& text) { _set(_email, text); }
    const QString& code() const { return _code; }
    void setCode(const QString& text) { _set(_code, text); }
    bool sent() const { return _sent; }
    bool merge() const { return _merge; }
    QString sentTo() const;

    Q_INVOKABLE void send();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void changeAddress();
    Q_INVOKABLE void check();
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void fieldsChanged();
    // The code went out, and whether confirming it merges two accounts.
    void stepChanged();
    void done();
    void logoutRequested();

private:
    QCoro::Task<void> _send();
    QCoro::Task<void> _confirm();
    QCoro::Task<void> _check();

    QString _email;
    QString _code;
    bool _sent = false;
    bool _merge = false;
};

} // namespace mirvalo
