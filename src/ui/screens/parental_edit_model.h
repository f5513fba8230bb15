#pragma once

#include "ui/screens/parental_rules.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace mirvalo {

class Clock;
class MirvaloApi;

// The parental rule editor for one device: control on or off, the allowed hours of weekdays and of
// the weekend, the blocked service groups and sites, and the parent PIN. Its values live only
// while it is open; Save checks them, sends them once and reports back.
class ParentalEditModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The MainShell whose service client and clock the editor uses.
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY shellChanged)
    // The device as the list holds it ({id, title, platform, rules}); setting it takes the first values.
    Q_PROPERTY(QVariantMap device READ device WRITE setDevice NOTIFY deviceChanged)
    // The preset records of the list ({id, title, …}), in the order received.
    Q_PROPERTY(QVariantList presetList READ presetList WRITE setPresetList NOTIFY presetsChanged)
    Q_PROPERTY(QString title READ title NOTIFY deviceChanged)
    Q_PROPERTY(bool appleSoon READ appleSoon NOTIFY deviceChanged)
    Q_PROPERTY(bool enabled MEMBER _enabled NOTIFY valuesChanged)
    Q_PROPERTY(bool wdOn MEMBER _wdOn NOTIFY valuesChanged)
    Q_PROPERTY(bool weOn MEMBER _weOn NOTIFY valuesChanged)
    Q_PROPERTY(int wdFrom MEMBER _wdFrom NOTIFY valuesChanged)
    Q_PROPERTY(int wdTo MEMBER _wdTo NOTIFY valuesChanged)
    Q_PROPERTY(int weFrom MEMBER _weFrom NOTIFY valuesChanged)
    Q_PROPERTY(int weTo MEMBER _weTo NOTIFY valuesChanged)
    // [{id, title, selected}] for the block chips.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY presetsChanged)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY deviceChanged)
    Q_PROPERTY(QString sites MEMBER _sites NOTIFY valuesChanged)
    Q_PROPERTY(QString pin READ pin NOTIFY pinChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The values differ from what the service last had (a new PIN counts): leaving asks first.
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY editsChanged)
public:
    static constexpr int kPinMax = kParentalPinMax;

    explicit ParentalEditModel(QObject* parent = nullptr);

    QObject* shell() const { return _shell; }
    void setShell(QObject* shell);
    void attach(MirvaloApi* api, const Clock* clock);

    QVariantMap device() const { return _device; }
    void setDevice(const QVariantMap& device);
    QVariantList presetList() const { return _presetList; }
    void setPresetList(const QVariantList& presets);
    QString title() const { return _title; }
    bool appleSoon() const;
    QVariantList presets() const;
    QStringList presetIds() const { return _presets; }
    bool hasPin() const { return _hasPin; }
    QString pin() const { return _pin; }
    bool saving() const { return _saving; }
    QString error() const { return _error; }
    bool unsaved() const;

    Q_INVOKABLE void togglePreset(const QString& id);
    // A PIN of more than eight characters (a paste) is refused whole; false then.
    Q_INVOKABLE bool setPin(const QString& pin);
    // `_save`: checks in order, then sends the rules once; `saved` on success.
    Q_INVOKABLE void save();
    // "HH:MM" of minutes after midnight.
    Q_INVOKABLE static QString fmt(int minutes);

    using Values = ParentalValues;
    Values values() const;
    void setValues(const Values& values);

Q_SIGNALS:
    void shellChanged();
    void deviceChanged();
    void presetsChanged();
    void valuesChanged();
    void pinChanged();
    void savingChanged();
    void errorChanged();
    void editsChanged();
    // Saved: the view shows "pc.saved" and closes the editor.
    void saved();

private:
    QCoro::Task<void> _send(QJsonObject rules);
    void _setError(const QString& error);

    QPointer<QObject> _shell;
    QPointer<MirvaloApi> _api;
    const Clock* _clock = nullptr;
    QVariantMap _device;
    QVariantList _presetList;
    int _deviceId = 0;
    QString _title;
    QString _platform;
    bool _enabled = false;
    bool _wdOn = false;
    bool _weOn = false;
    int _wdFrom = 960;
    int _wdTo = 1200;
    int _weFrom = 600;
    int _weTo = 1260;
    QStringList _presets;
    QString _sites;
    bool _hasPin = false;
    QString _pin;
    bool _saving = false;
    QString _error;
    // What the service holds, as the editor first showed it or last saved it.
    Values _stored;
    Values _sent;
};

} // namespace mirvalo
