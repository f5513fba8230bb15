#pragma once

#include "platform/timing.h"
#include "ui/screens/app_picker_rules.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QtQml/qqml.h>
#include <optional>

namespace mirvalo {

class CommandRunner;
class RoutingController;

// What listing the installed applications gave: the applications, or an error text.
struct AppListing {
    QList<InstalledApp> apps;
    QString error;
};

// The application picker of the routing screen: lists the Start-menu applications through
// PowerShell when it opens, filters them by the search text, and ticks the ones in the direct
// application list. One listing and one sheet at a time.
class AppPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The MainShell whose routing controller and command runner the picker uses.
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(bool listing READ listing NOTIFY listingChanged)
    // The view's sheet is showing (the view reports it).
    Q_PROPERTY(bool sheetOpen READ sheetOpen WRITE setSheetOpen NOTIFY sheetOpenChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TitleRole = Qt::UserRole + 1, PackageRole, CheckedRole };

    static inline const QString kProgram = QStringLiteral("powershell");
    static const QStringList& kArguments();

    explicit AppPickerModel(QObject* parent = nullptr);

    QObject* shell() const { return _shell; }
    void setShell(QObject* shell);
    // What the picker works with (tests hand them over directly).
    void attach(RoutingController* routing, CommandRunner* commands, const Timing* timing);

    bool listing() const { return _listing; }
    bool sheetOpen() const { return _sheetOpen; }
    void setSheetOpen(bool open);
    QString error() const { return _error; }
    QString search() const { return _search; }
    void setSearch(const QString& search);
    int count() const { return int(_shown.size()); }
    const QList<InstalledApp>& apps() const { return _apps; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `_openAppPicker`: lists afresh, then asks the view for the sheet. Ignored while a listing
    // runs or the sheet shows.
    Q_INVOKABLE void open();
    // Ticks a row (its application goes to the direct list) or unticks it (out of both lists).
    Q_INVOKABLE void toggle(int row);

Q_SIGNALS:
    void shellChanged();
    void listingChanged();
    void sheetOpenChanged();
    void errorChanged();
    void searchChanged();
    void countChanged();
    // The list is ready: the view shows the sheet.
    void sheetRequested();

private:
    // `_listWindowsApps`: the Start-menu applications by PowerShell; an error text when it cannot
    // start, does not finish in time or prints something that is not JSON.
    static QCoro::Task<AppListing> _listWindowsApps(CommandRunner* commands, Ms timeout);
    QCoro::Task<void> _open();
    void _filter();
    void _syncChecked();

    QPointer<QObject> _shell;
    QPointer<RoutingController> _routing;
    CommandRunner* _commands = nullptr;
    const Timing* _timing = nullptr;
    bool _listing = false;
    bool _sheetOpen = false;
    QString _error;
    QString _search;
    QList<InstalledApp> _apps;
    // Each application's label and identifier in lower case, for the search.
    QStringList _labels;
    QStringList _packages;
    QList<int> _shown;
    QSet<QString> _checked;
};

} // namespace mirvalo
