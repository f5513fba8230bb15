#pragma once

#include "ui/screens/chip_flow.h"
#include "ui/screens/page_rows.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqml.h>

namespace mirvalo {

class RoutingController;

// The routing screen: the mode, the open tab of exceptions and what it lists, as rows of one long
// page. Every change goes to the routing controller at once; the rows follow its notifications.
// The screen keeps only the open tab and the two site inputs.
class RoutingScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The MainShell whose routing controller the screen edits.
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY shellChanged)
    // 0 apps, 1 services, 2 sites; every opening starts on apps.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool allVpn READ allVpn NOTIFY modeChanged)
    Q_PROPERTY(QString vpnInput READ vpnInput WRITE setVpnInput NOTIFY inputsChanged)
    Q_PROPERTY(QString directInput READ directInput WRITE setDirectInput NOTIFY inputsChanged)
    // The width a line of chips may take (the card's inner width).
    Q_PROPERTY(qreal chipAreaWidth READ chipAreaWidth WRITE setChipAreaWidth NOTIFY chipAreaWidthChanged)
    // The language in force (bound to Texts.code): the service titles follow it.
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
public:
    enum Tab { Apps = 0, Services = 1, Sites = 2 };
    Q_ENUM(Tab)

    explicit RoutingScreenModel(QObject* parent = nullptr);

    QObject* shell() const { return _shell; }
    void setShell(QObject* shell);
    // The controller the screen edits (tests hand it over directly).
    void attach(RoutingController* routing);

    int tab() const { return _tab; }
    void setTab(int tab);
    bool allVpn() const;
    QString vpnInput() const { return _vpnInput; }
    void setVpnInput(const QString& text);
    QString directInput() const { return _directInput; }
    void setDirectInput(const QString& text);
    qreal chipAreaWidth() const { return _chipAreaWidth; }
    void setChipAreaWidth(qreal width);
    QString lang() const { return _lang; }
    void setLang(const QString& lang);
    QAbstractItemModel* rows() { return &_rows; }
    // The rows as they are now (for tests).
    QList<PageRow> pageRows() const;

    Q_INVOKABLE void setAllVpn(bool allVpn);
    // The text of one site input to one list, unchanged (the controller trims, splits and checks);
    // the input is cleared afterwards, also when nothing was added.
    Q_INVOKABLE void addSite(bool vpn);
    Q_INVOKABLE void removeSite(const QString& entry);
    Q_INVOKABLE void setService(const QString& id, bool on);
    Q_INVOKABLE void toggleService(const QString& id);
    Q_INVOKABLE void removeApp(const QString& id);
    // A chip's close mark: `list` is the chip line's list ("sitesVpn", "appsDirect", …).
    Q_INVOKABLE void removeChip(const QString& list, const QString& entry);

Q_SIGNALS:
    void shellChanged();
    void tabChanged();
    void modeChanged();
    void inputsChanged();
    void chipAreaWidthChanged();
    void langChanged();

private:
    void _rebuild();
    void _chips(QList<PageRowPtr>& rows, const QString& list, const QStringList& entries);
    void _sitesBody(QList<PageRowPtr>& rows);
    void _servicesBody(QList<PageRowPtr>& rows);
    void _appsBody(QList<PageRowPtr>& rows);
    // Lays out a slice more of the site lists' chips while another tab is open; stops when both
    // are laid out, so that opening the sites tab finds them ready.
    void _prepareSites();

    QPointer<QObject> _shell;
    QPointer<RoutingController> _routing;
    int _tab = Apps;
    QString _vpnInput;
    QString _directInput;
    qreal _chipAreaWidth = 320;
    QString _lang;
    PageRows _rows;
    ChipFlow _flow;
    // A list's chips as last laid out: a change lays out again only from the first line it touches.
    struct ChipList {
        QStringList entries;
        QStringList labels;
        QList<qreal> widths;
        qreal area = 0;
        QList<ChipFlow::Line> lines;
        QList<PageRowPtr> rows;
    };
    QHash<QString, ChipList> _lists;
    QTimer _prepare;
};

} // namespace mirvalo
