#pragma once

#include "api/results.h"

#include "ui/notify_groups.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <functional>

namespace mirvalo {

// The two-step e-mail change: the new address, then the code from the letter (with the merge note
// when that address already has an account). Typed text lives only while the dialog is open.
class EmailChangeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account screen")
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString error READ error NOTIFY submitChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY submitChanged)
    Q_PROPERTY(bool merge READ merge NOTIFY stepChanged)
    Q_PROPERTY(QString target READ target NOTIFY stepChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY stepChanged)
public:
    using Send = std::function<QCoro::Task<EmailVerifySendResult>(QString email)>;
    using Confirm = std::function<QCoro::Task<EmailVerifyConfirmResult>(QString code)>;

    static constexpr int kCodeLength = 6;

    EmailChangeModel(QString currentEmail, Send send, Confirm confirm, QObject* parent = nullptr);

    int step() const { return _step; }
    QString address() const { return _address; }
    void setAddress(const QString& address);
    QString code() const { return _code; }
    void setCode(const QString& code);
    QString error() const { return _error; }
    bool busy() const { return _busy; }
    bool merge() const { return _merge; }
    QString target() const { return _target; }
    bool isOpen() const { return _open; }
    // The message for the message bar once closed: accounts merged, e-mail changed, or empty.
    QString result() const { return _result; }

    // Step 1 sends the code, step 2 confirms it; ignored while busy.
    Q_INVOKABLE void primary();
    // From step 2 back to step 1, dropping the code and the error.
    Q_INVOKABLE void back();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    // Which step shows, for which address, and whether the dialog is open.
    void stepChanged();
    // The error line and the call that runs.
    void submitChanged();
    void fieldsChanged();
    void closed(const QString& result);

private:
    QCoro::Task<void> _send(QString address);
    QCoro::Task<void> _confirm(QString code);
    void _setError(const QString& error);
    void _close();

    QString _current;
    Send _sendFn;
    Confirm _confirmFn;
    int _step = 1;
    QString _address;
    QString _code;
    QString _error;
    bool _busy = false;
    bool _merge = false;
    QString _target;
    QString _result;
    bool _open = true;

    NotifyGroups _groups{this, &EmailChangeModel::stepChanged, &EmailChangeModel::submitChanged};
};

} // namespace mirvalo
