#pragma once

#include "engine/self_test_report.h"
#include "ui/screens/connection_rows_model.h"
#include "ui/screens/connection_services.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <optional>

namespace mirvalo {

// What the connection details sheet shows, live: the exit addresses as verified, the exit country,
// the entry point and its transport, how long the tunnel has been up (ticking while the sheet
// lives), this session's traffic and the ping; each row copyable. And the self-test "Check my
// connection": its lines and verdicts, busy while it runs. The sheet makes one while it is open.
class ConnectionDetailsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mirvalo::ConnectionServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // The selected server (MainShell's `current`), for the exit country.
    Q_PROPERTY(QVariantMap server READ server WRITE setServer NOTIFY serverChanged)
    // Bound to Texts.code.
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
    // Whether anyone can see the sheet: off screen (window hidden or minimised) the clock stops
    // and the rows wait, so a sheet left open costs nothing behind the tray.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)

    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    // name (exitV4, exitV6, country, entry, transport, connectedFor, traffic, ping), label, value.
    Q_PROPERTY(mirvalo::ConnectionRowsModel* rows READ rows CONSTANT)
    // The self-test: running, its lines (label, value, sub = before the tunnel, verdict, colorRole),
    // the sentence under them and that sentence's MColors role; empty before the first run.
    Q_PROPERTY(bool checking READ checking NOTIFY checkChanged)
    Q_PROPERTY(mirvalo::ConnectionRowsModel* checkRows READ checkRows CONSTANT)
    Q_PROPERTY(QString checkSummary READ checkSummary NOTIFY checkChanged)
    Q_PROPERTY(QString checkRole READ checkRole NOTIFY checkChanged)
public:
    explicit ConnectionDetailsModel(QObject* parent = nullptr);
    ~ConnectionDetailsModel() override;

    ConnectionServices* services() const { return _services; }
    void setServices(ConnectionServices* services);
    QVariantMap server() const { return _server; }
    void setServer(const QVariantMap& server);
    QString lang() const { return _lang; }
    void setLang(const QString& lang);
    bool onScreen() const { return _onScreen; }
    void setOnScreen(bool onScreen);

    bool connected() const;
    ConnectionRowsModel* rows() { return &_rows; }
    bool checking() const { return _checking; }
    ConnectionRowsModel* checkRows() { return &_checkRows; }
    QString checkSummary() const;
    QString checkRole() const;

    // Puts the value of a details row (by name) or of a self-test line (by its row) on the clipboard.
    Q_INVOKABLE void copy(const QString& name);
    Q_INVOKABLE void copyCheck(int row);
    // Runs the self-test unless one runs; the engine refuses while it still verifies the session.
    Q_INVOKABLE void runCheck();

Q_SIGNALS:
    void servicesChanged();
    void serverChanged();
    void langChanged();
    void onScreenChanged();
    void connectedChanged();
    void checkChanged();
    // A result line for the message bar ("Copied: Exit IPv4").
    void notice(const QString& text);

private:
    void refresh();
    void refreshCheck();
    void copyRow(const ConnectionRow& row);
    QCoro::Task<void> check();

    QPointer<ConnectionServices> _services;
    QList<QMetaObject::Connection> _followed;
    QVariantMap _server;
    QString _lang;
    ConnectionRowsModel _rows;
    ConnectionRowsModel _checkRows;
    QTimer _tick;
    bool _wasConnected = false;
    bool _onScreen = true;
    bool _checking = false;
    std::optional<SelfTestReport> _report;
};

} // namespace mirvalo
