#pragma once

#include "ui/screens/support_services.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

namespace mirvalo {

class DiagLog;

// The account screen's about card: the version and build, seven quick taps on them that ask to turn
// on diagnostic mode, the diagnostic row while the journal runs, and the three legal documents.
class AboutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SupportServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString version READ version NOTIFY servicesChanged)
    // "119", or "—" when the platform reports no build number.
    Q_PROPERTY(QString build READ build NOTIFY servicesChanged)
    Q_PROPERTY(bool diagShown READ diagShown NOTIFY diagChanged)
    // The end of the diagnostic period, "dd.MM, HH:mm".
    Q_PROPERTY(QString diagUntil READ diagUntil NOTIFY diagChanged)
    Q_PROPERTY(int taps READ taps NOTIFY tapsChanged)
public:
    static constexpr int kTapsToConsent = 7;
    static constexpr qint64 kTapWindowMs = 2000;

    using QObject::QObject;

    SupportServices* services() const { return _services.data(); }
    void setServices(SupportServices* services);
    QString version() const;
    QString build() const;
    bool diagShown() const;
    QString diagUntil() const;
    int taps() const { return _taps; }
    QDateTime lastTap() const { return _lastTap; }

    // A tap on the version row.
    Q_INVOKABLE void versionTap() { _onVersionTap(); }
    // The consent dialog's answer; a dismissed dialog answers no.
    Q_INVOKABLE void answerConsent(bool yes);
    // The diagnostic row's "Turn off"; ignored while turning off.
    Q_INVOKABLE void turnOffDiag();

Q_SIGNALS:
    void servicesChanged();
    void diagChanged();
    void tapsChanged();
    // The consent dialog (`_askConsent`) is to open.
    void consentRequested();

private:
    void _onVersionTap();
    QCoro::Task<void> _turnOff(QPointer<DiagLog> log);
    DiagLog* _log() const;

    QPointer<SupportServices> _services;
    QPointer<DiagLog> _listened;
    QString _label;
    int _taps = 0;
    QDateTime _lastTap = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    bool _turningOff = false;
};

} // namespace mirvalo
