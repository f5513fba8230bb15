#pragma once

#include "ui/notify_groups.h"
#include "ui/signin/signin_services.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace mirvalo {

// What every form of the sign-in family shares: the services it calls, the busy flag that disables
// its calls-to-action while a call runs, and the red error line. Every change of state ends in
// `_notify()`, which notifies the groups whose values changed.
class SignInForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(mirvalo::SignInServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The red line under the form; empty when there is none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    explicit SignInForm(QObject* parent = nullptr);

    SignInServices* services() const { return _services; }
    void setServices(SignInServices* services);
    bool busy() const { return _busy; }
    const QString& error() const { return _error; }

Q_SIGNALS:
    void servicesChanged();
    void busyChanged();
    void errorChanged();

protected:
    void _notify() { _groups.notify(); }
    // A service call starts: busy, error cleared.
    void _begin();
    // `_error` = text, busy cleared.
    void _fail(const QString& text);
    void _setBusy(bool busy);
    void _setError(const QString& text);
    // Assigns and notifies when the value differs.
    template <class T> void _set(T& field, T value) {
        if (field != value) {
            field = std::move(value);
            _notify();
        }
    }

    NotifyGroups _groups{this};
    QPointer<SignInServices> _services;

private:
    bool _busy = false;
    QString _error;
};

} // namespace mirvalo
