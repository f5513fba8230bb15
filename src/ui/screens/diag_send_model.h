#pragma once

#include "ui/notify_groups.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

namespace mirvalo {

class DiagLog;

// The home screen's "Send log" card: shown only while the diagnostic journal runs and has an end
// time; a tap sends the journal at once, one send at a time, and reports the result line.
class DiagSendModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The DiagLog; null hides the card.
    Q_PROPERTY(QObject* log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY periodChanged)
    // The end of the period as "dd.MM, HH:mm", for "diag.on".
    Q_PROPERTY(QString until READ until NOTIFY periodChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
public:
    using QObject::QObject;

    QObject* log() const;
    void setLog(QObject* log);
    bool shown() const;
    QString until() const;
    bool sending() const { return _sending; }

    // Ignored while a send runs or the card is hidden.
    Q_INVOKABLE void send();

Q_SIGNALS:
    void logChanged();
    // Whether the card shows, and until when.
    void periodChanged();
    void sendingChanged();
    // The send ended: "diag.sent" or "diag.sendFail" in the language in force.
    void finished(bool ok, const QString& message);

private:
    void _notify() { _groups.notify(); }
    QCoro::Task<void> _send();
    void _setSending(bool sending);

    QPointer<DiagLog> _log;
    bool _sending = false;

    NotifyGroups _groups{this, &DiagSendModel::logChanged, &DiagSendModel::periodChanged};
};

} // namespace mirvalo
