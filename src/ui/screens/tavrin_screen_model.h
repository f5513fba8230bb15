#pragma once

#include "api/account.h"
#include "api/tavrin_device.h"
#include "household/cancel_token.h"
#include "household/tavrin_info.h"
#include "i18n/mstrings.h"
#include "ui/notify_groups.h"
#include "ui/screens/household_services.h"
#include "ui/screens/tavrin_screen_rules.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <memory>
#include <optional>

namespace mirvalo {

// The household tab: the account's Tavrins (list, pairing, cabinet link, removal, renaming), the
// Tavrin on this network (discovery, the sweep, a typed address) and, for users without one, the
// device presented. The view binds to what this shows and calls what it offers; the dialogs are
// requests the view fulfils. Texts follow the language through `lang` (bound to Texts.code).
//
// Setting `services` starts the discovery and the list. Going away cancels the sweep, the pairing
// poll and every pending step.
class TavrinScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HouseholdServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString lang MEMBER _lang WRITE setLang NOTIFY langChanged)

    // This network.
    Q_PROPERTY(bool checking READ checking NOTIFY findChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY findChanged)
    Q_PROPERTY(double progress READ progress NOTIFY findChanged)
    // "Scanning the network… 40 %" or "Checking the address…" while searching.
    Q_PROPERTY(QString searchText READ searchText NOTIFY findChanged)
    // The sweep runs (it can be cancelled); a typed address is being checked otherwise.
    Q_PROPERTY(bool sweeping READ sweeping NOTIFY findChanged)
    Q_PROPERTY(QString findError READ findError NOTIFY findChanged)
    Q_PROPERTY(QString addr READ addr WRITE setAddr NOTIFY findChanged)
    // The address field's hint: the device's default address.
    Q_PROPERTY(QString addrHint READ addrHint NOTIFY servicesChanged)
    Q_PROPERTY(bool found READ found NOTIFY findChanged)
    // {dotGreen, line, notActivated, host, rows: [{label, value, mono}]} of the found Tavrin.
    Q_PROPERTY(QVariantMap status READ status NOTIFY findChanged)

    // The account's Tavrins.
    Q_PROPERTY(bool hasList READ hasList NOTIFY devicesChanged)
    Q_PROPERTY(bool hasDevices READ hasDevices NOTIFY devicesChanged)
    // Every Tavrin slot of the account is taken: "Add a Tavrin" waits, saying why.
    Q_PROPERTY(bool slotsFull READ slotsFull NOTIFY devicesChanged)
    Q_PROPERTY(QString slotsFullText READ slotsFullText NOTIFY devicesChanged)
    // [{id, name, online, line, exitIp, busy}].
    Q_PROPERTY(QVariantList devices READ deviceRows NOTIFY devicesChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY devicesChanged)
    Q_PROPERTY(bool loadingDevices READ loadingDevices NOTIFY devicesChanged)
    Q_PROPERTY(bool devicesFailed READ devicesFailed NOTIFY devicesChanged)
    Q_PROPERTY(QString buyUrl READ buyUrl NOTIFY devicesChanged)
    // What runs on the list: a device's cabinet link or removal, or the pairing code's request.
    Q_PROPERTY(Busy busy READ busy NOTIFY devicesChanged)
    // The device whose cabinet link or removal runs; empty otherwise.
    Q_PROPERTY(QString busyId READ busyId NOTIFY devicesChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY devicesChanged)

    // The pairing dialog.
    Q_PROPERTY(bool pairingOpen READ pairingOpen NOTIFY pairingChanged)
    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY pairingChanged)
    Q_PROPERTY(QString pairingTtl READ pairingTtl NOTIFY pairingChanged)

    // The rename dialog.
    Q_PROPERTY(bool renameOpen READ renameOpen NOTIFY renameChanged)
    Q_PROPERTY(QString renameInitial READ renameInitial NOTIFY renameChanged)
    Q_PROPERTY(QString renameError READ renameError NOTIFY renameChanged)
    Q_PROPERTY(bool renameSaving READ renameSaving NOTIFY renameChanged)

public:
    enum class Busy { Idle, Device, PairingCode };
    Q_ENUM(Busy)

    explicit TavrinScreenModel(QObject* parent = nullptr);
    ~TavrinScreenModel() override;

    HouseholdServices* services() const { return _services; }
    void setServices(HouseholdServices* services);
    void setLang(const QString& lang);

    bool checking() const { return _checking; }
    bool searching() const { return _searching; }
    double progress() const { return _progress; }
    QString searchText() const;
    bool sweeping() const { return _sweep != nullptr; }
    QString findError() const;
    QString addr() const { return _addr; }
    void setAddr(const QString& addr);
    QString addrHint() const;
    bool found() const { return _found.has_value(); }
    const std::optional<TavrinInfo>& foundInfo() const { return _found; }
    QVariantMap status() const;

    bool hasList() const { return _devices.has_value(); }
    bool hasDevices() const { return _devices && !_devices->isEmpty(); }
    bool slotsFull() const;
    QString slotsFullText() const;
    const std::optional<QList<TavrinDevice>>& devices() const { return _devices; }
    QVariantList deviceRows() const;
    QString countText() const;
    bool loadingDevices() const { return _loadingDevices; }
    bool devicesFailed() const { return _devicesFailed; }
    QString buyUrl() const;
    Busy busy() const { return _busy; }
    QString busyId() const { return _busyId; }
    bool refreshing() const { return _refreshing; }
    bool polling() const { return _pollTimer != nullptr; }

    bool pairingOpen() const { return _pairing.has_value(); }
    QString pairingCode() const;
    QString pairingTtl() const;

    bool renameOpen() const { return _rename.has_value(); }
    QString renameInitial() const { return _rename ? _rename->initial : QString(); }
    QString renameError() const { return _rename ? _rename->error : QString(); }
    bool renameSaving() const { return _rename && _rename->saving; }

    // The presentation card's text: `accent` bold in `color` between two plain texts.
    Q_INVOKABLE static QString aboutText(const QString& before, const QString& accent, const QString& after,
                                         const QColor& color) {
        return accentedStyledText(before, accent, after, color);
    }

    // The header's refresh: discovery again (not while it runs).
    Q_INVOKABLE void probe();
    // Pull-to-refresh: discovery and the list, together.
    Q_INVOKABLE void refreshAll();
    // "Retry": the list again.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void cancelScan();
    Q_INVOKABLE void checkManual();
    Q_INVOKABLE void addTavrin();
    // The pairing dialog closed, however.
    Q_INVOKABLE void closePairing();
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void openRemoteCabinet(const QString& id);
    // Asks the view to confirm the removal (deleteRequested); confirmDelete() is the yes.
    Q_INVOKABLE void askDelete(const QString& id);
    Q_INVOKABLE void confirmDelete(const QString& id);
    Q_INVOKABLE void startRename(const QString& id);
    // The field changed: a shown error goes.
    Q_INVOKABLE void renameEdited();
    Q_INVOKABLE void saveRename(const QString& text);
    // The rename dialog closed (not while saving).
    Q_INVOKABLE void closeRename();
    Q_INVOKABLE void openLocalCabinet();
    Q_INVOKABLE void buy();
    Q_INVOKABLE void write();

    // One line of plain text: control characters and line breaks become blanks.
    static QString oneLine(const QString& text);

Q_SIGNALS:
    void servicesChanged();
    void langChanged();
    // This network: the discovery, the sweep, the typed address, the found Tavrin.
    void findChanged();
    // The account's Tavrins and what runs on them.
    void devicesChanged();
    void pairingChanged();
    void renameChanged();
    // A short notice (a snack bar).
    void notice(const QString& text);
    // The removal dialog for this device.
    void deleteRequested(const QString& id, const QString& title, const QString& body);

private:
    struct Pairing {
        QString code;
        int ttl = 0;
        int knownDevices = 0;
    };
    struct Rename {
        QString id;
        QString initial;
        QString error;
        bool saving = false;
    };

    QCoro::Task<void> _loadDevices();
    QCoro::Task<void> _probe();
    QCoro::Task<void> _scan();
    QCoro::Task<void> _checkManual();
    QCoro::Task<void> _addTavrin();
    QCoro::Task<void> _openRemoteCabinet(QString id);
    QCoro::Task<void> _delete(QString id);
    QCoro::Task<void> _saveRename(QString text);
    QCoro::Task<void> _refreshAll();
    QCoro::Task<void> _poll();
    // "just now", "5 min ago", … or the raw last-seen text when it reads as no time.
    QString _ago(const TavrinDevice& device) const;
    std::optional<TavrinDevice> deviceById(const QString& id) const;
    void setBusy(Busy busy, const QString& id = {});
    void endPairing();
    void armPoll();

    NotifyGroups _groups{this};
    QPointer<HouseholdServices> _services;
    QString _lang;
    bool _started = false;

    std::optional<TavrinInfo> _found;
    bool _checking = true;
    bool _searching = false;
    double _progress = 0;
    // The key and placeholders of the find card's message, translated when shown.
    std::optional<QPair<QString, MtParams>> _findError;
    QString _addr;
    std::optional<QList<TavrinDevice>> _devices;
    bool _loadingDevices = true;
    bool _devicesFailed = false;
    std::optional<Account> _account;
    Busy _busy = Busy::Idle;
    QString _busyId;
    bool _refreshing = false;

    std::optional<Pairing> _pairing;
    // The 5-second poll while the pairing dialog is open; one poll at a time.
    std::unique_ptr<QTimer> _pollTimer;
    int _pairingRound = 0;
    std::optional<Rename> _rename;

    // Every look-up of this screen; cancelled when it goes.
    std::shared_ptr<CancelToken> _steps = CancelToken::make();
    // The sweep running now, which the user can cancel on its own.
    std::shared_ptr<CancelToken> _sweep;
    int _loadRound = 0;
    int _probeRound = 0;
};

} // namespace mirvalo
