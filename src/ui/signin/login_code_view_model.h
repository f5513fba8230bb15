#pragma once

#include "ui/signin/sign_in_form.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTimer>
#include <optional>

namespace mirvalo {

// The login-code card: asks the service for a short-lived connection code and counts it down; at
// expiry the card falls back to its button.
// The base is named in full so that the QML type registrar finds it.
class LoginCodeViewModel : public mirvalo::SignInForm {
    Q_OBJECT
    // The code on show; empty when none.
    Q_PROPERTY(QString loginCode READ loginCode NOTIFY codeChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY codeChanged)
    Q_PROPERTY(int left READ left NOTIFY leftChanged)
    // "Valid for 9:57 · one-time".
    Q_PROPERTY(QString leftText READ leftText NOTIFY leftChanged)
public:
    explicit LoginCodeViewModel(QObject* parent = nullptr);

    const QString& loginCode() const { return _loginCode; }
    bool showing() const { return !_loginCode.isEmpty(); }
    int left() const { return _left; }
    QString leftText() const;
    bool ticking() const { return _ticker.isActive(); }

    // Only while no code is on show.
    Q_INVOKABLE void get();

    // Minutes, a colon and two-digit seconds: 597 → "9:57".
    static QString clockText(int seconds);

Q_SIGNALS:
    void codeChanged();
    // The countdown.
    void leftChanged();

private:
    QCoro::Task<void> _get();
    void _tick();
    // Whole seconds until the code stops being shown, never below 0.
    int _remaining() const;

    QString _loginCode;
    int _left = 0;
    std::optional<QDateTime> _expiresAt;
    QTimer _ticker;
};

} // namespace mirvalo
