#pragma once

#include "ui/screens/parental_rules.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <optional>

namespace mirvalo {

class MirvaloApi;

// The parental device list: the other devices of the account that can be put under control, with
// each one's state, and the blockable service groups the service offers.
class ParentalListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The MainShell whose service client the list uses.
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The failure text; empty when there is none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // [{id, title, line, enabled, name, platform, rules}] in the order received.
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QVariantList presets READ presets NOTIFY itemsChanged)
    // The language in force (bound to Texts.code): the lines and the error follow it.
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
    // How long the notice after a save stays, in milliseconds.
    Q_PROPERTY(int noticeMs READ noticeMs NOTIFY shellChanged)
public:
    explicit ParentalListModel(QObject* parent = nullptr);

    QObject* shell() const { return _shell; }
    void setShell(QObject* shell);
    void attach(MirvaloApi* api);

    bool loading() const { return _loading; }
    QString error() const;
    QVariantList items() const;
    QVariantList presets() const { return _presets; }
    const QList<PcItem>& devices() const { return _items; }
    QString lang() const { return _lang; }
    int noticeMs() const;
    void setLang(const QString& lang);

    // `_load`: asks the service for the list; ignored while a load runs.
    Q_INVOKABLE void load();

Q_SIGNALS:
    void shellChanged();
    void loadingChanged();
    void errorChanged();
    void itemsChanged();
    void langChanged();

private:
    QCoro::Task<void> _load();
    void _setLoading(bool loading);

    QPointer<QObject> _shell;
    QPointer<MirvaloApi> _api;
    // `loading` is true before the first load; this tells whether one runs.
    bool _loading = true;
    bool _running = false;
    // The key of the failure text, so that it follows the language.
    QString _errorKey;
    QList<PcItem> _items;
    QVariantList _presets;
    QString _lang;
};

} // namespace mirvalo
