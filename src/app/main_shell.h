#pragma once

#include "api/account.h"
#include "api/server_item.h"
#include "app/plan_table.h"
#include "platform/link_fallback.h"
#include "platform/platform.h"
#include "update/update_info.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <optional>

namespace mirvalo {

class DeviceNotice;
class DiagLog;
class LinkOpener;
class MirvaloApi;
class ParentalController;
class RefInvite;
class RoutingController;
class ShellProcess;
class UpdatePrompt;
class VpnController;

// The signed-in face: the active tab, the server list and the selected server, the account, and
// the place where account and tunnel events meet. Dialogs and message bars are requests that the
// view fulfils (signals and properties); the model itself never shows anything.
class MainShell : public QObject {
    Q_OBJECT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QList<mirvalo::ServerItem> servers READ servers NOTIFY serversChanged)
    Q_PROPERTY(mirvalo::ServerItem current READ current NOTIFY currentChanged)
    Q_PROPERTY(int currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY accountChanged)
    Q_PROPERTY(QList<mirvalo::ServerItem> locked READ locked NOTIFY accountChanged)
    Q_PROPERTY(bool isOrg READ isOrg NOTIFY accountChanged)
    // The home screen's plan badge; empty when none is shown.
    Q_PROPERTY(QString badge READ badge NOTIFY accountChanged)
    // Whether tapping the badge renews (not for an organisation).
    Q_PROPERTY(bool badgeActs READ badgeActs NOTIFY accountChanged)
    Q_PROPERTY(QList<mirvalo::PlanTile> plans READ planTiles NOTIFY accountChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool trialBannerHidden READ trialBannerHidden NOTIFY trialBannerHiddenChanged)
    Q_PROPERTY(bool evictDialogOpen READ evictDialogOpen NOTIFY evictDialogChanged)
    Q_PROPERTY(QString evictBody READ evictBody NOTIFY evictDialogChanged)
    Q_PROPERTY(bool linking READ linking NOTIFY linkingChanged)
    // The routing controller's mode, live: the home screen's routing card follows it directly.
    Q_PROPERTY(bool allVpn READ allVpn NOTIFY routingChanged)
    // The diagnostic journal, for the home screen's send card; null without one.
    Q_PROPERTY(QObject* diag READ diagObject CONSTANT)
    // A link the system could not open (Telegram linking, a payment page, the release page), to be
    // copied and opened by hand.
    Q_PROPERTY(LinkFallback* unopened READ unopened CONSTANT)

public:
    struct Deps {
        Platform platform;
        MirvaloApi& api;
        VpnController& vpn;
        RoutingController& routing;
        ParentalController& parental;
        DeviceNotice& deviceNotice;
        RefInvite& refInvite;
        LinkOpener& links;
        ShellProcess& process;
        PaymentLinks paymentLinks;
        std::function<void()> onLogout;
        DiagLog* diag = nullptr;
        // The root's update prompt: the pending optional update, its dismissal and the installation.
        UpdatePrompt* updates = nullptr;
        // Where an unopened link is copied to; none: such a link is only reported.
        Clipboard* clipboard = nullptr;
    };

    static inline const QString kSelectedServerKey = QStringLiteral("m_selected_server_id");
    static inline const QString kAutoconnectKey = QStringLiteral("m_win_autoconnect");

    explicit MainShell(Deps deps, QObject* parent = nullptr);
    ~MainShell() override;

    // Listens, arms the timers, registers the tray hook and starts `_boot`.
    void initState();
    // What the shell was made with, for the screens it opens (routing, parental).
    const Deps& deps() const { return _d; }

    int tab() const { return _tab; }
    void setTab(int tab);
    const QList<ServerItem>& servers() const { return _servers; }
    const ServerItem& current() const { return _current; }
    int currentId() const { return _current.id; }
    const std::optional<Account>& account() const { return _account; }
    bool hasAccount() const { return _account.has_value(); }
    bool isOrg() const { return _account && _account->isOrg(); }
    QString badge() const;
    bool badgeActs() const { return !isOrg(); }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    QString errorText() const { return _error.value_or(QString()); }
    bool trialBannerHidden() const { return _trialBannerHidden; }
    bool evictDialogOpen() const { return _evictDialogOpen; }
    QString evictBody() const { return _evictBody; }
    bool linking() const { return _linking; }
    bool allVpn() const;
    QObject* diagObject() const;
    const QString& exclSig() const { return _exclSig; }
    QList<PlanTile> planTiles() const;

    // The account's locked servers; none without an account.
    QList<ServerItem> locked() const;

    // The optional update the banner offers, or none.
    std::optional<UpdateInfo> update() const;
    // The banner's "Later": the root snoozes the version and clears it.
    Q_INVOKABLE void onDismissUpdate();
    // Installs `info` (the tunnel goes down first); on success the process ends instead.
    QCoro::Task<UpdateOutcome> runUpdate(UpdateInfo info, std::function<void(double)> progress);
    // The update's installer starts; the client ends next.
    bool updateInstalling() const;
    // Why the last installer was refused, for the banner's notice; and the offer of it goes.
    QString updateRefusal() const;
    void dropRefusedUpdate();
    // Opens a link in the system browser; one that does not open is offered in `unopened`.
    void openLink(const QString& url);
    LinkFallback* unopened() { return &_unopened; }

    // What the tabs call.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void selectServer(int id);
    void select(const ServerItem& server);
    // Loads the account and the server list again; ends when that load does.
    QCoro::Task<void> refresh();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void goServers() { setTab(1); }
    Q_INVOKABLE void goSupport() { Q_EMIT supportRequested(); }
    Q_INVOKABLE void hideTrialBanner();
    Q_INVOKABLE void logout();
    // The system back action: false while it only switches to the home tab.
    Q_INVOKABLE bool back();
    // The tray's "toggle": ignored while the tunnel is changing.
    void trayToggle();
    // The application came back to the foreground: a refresh, at most once a minute.
    void onResume();
    // The eviction dialog closed: `reclaim` for "Connect again", false for "Not now" or dismissed.
    Q_INVOKABLE void closeEvictDialog(bool reclaim);
    // A result line of a view (the diagnostic send) in the message bar, for the usual time.
    Q_INVOKABLE void showNotice(const QString& text);

    // Renewal, plans, Telegram linking, locked servers.
    Q_INVOKABLE void onRenew();
    Q_INVOKABLE void attachTelegram();
    Q_INVOKABLE bool choosePlan(const QString& plan);
    Q_INVOKABLE void onLockedServer(int id);

Q_SIGNALS:
    void tabChanged();
    void serversChanged();
    void currentChanged();
    void accountChanged();
    void loadingChanged();
    void errorChanged();
    void trialBannerHiddenChanged();
    void evictDialogChanged();
    void linkingChanged();
    void routingChanged();
    void updateChanged();

    // A transient message bar; `warning` is the white-on-dark-red look.
    void messageRequested(const QString& text, int durationMs, bool warning);
    // The link-Telegram-first dialog; its "Link" calls attachTelegram().
    void linkTelegramFirstRequested();
    // The plan sheet over `plans`; a tile calls choosePlan().
    void planSheetRequested();
    // The locked-server dialog; with `canUpgrade` its "Change plan" calls onRenew().
    void lockedServerRequested(const QString& title, const QString& body, bool canUpgrade);
    void supportRequested();

private:
    QCoro::Task<void> _boot();
    void _restoreServer();
    void _saveServer(int id);
    QCoro::Task<void> _syncFromCore();
    QCoro::Task<void> _load();
    QCoro::Task<void> _refreshParental();
    QCoro::Task<void> _winAutoconnect();
    void _onResume();
    QCoro::Task<void> _refreshOnResume();
    void _onExclusionsChanged();
    void _onParentalChanged();
    void _onVpnForEvict();
    void _onVpnForDeviceNotice();
    QCoro::Task<void> _flushInvite();
    void _onRenew();
    QCoro::Task<void> _attachTelegram();
    void _onLockedServer(const ServerItem& server);
    void _showMessage(const QString& text, Ms duration, bool warning = false);
    // The list and the selection after a load: the old selection's id, else the first entry.
    void _applyServers(const QList<ServerItem>& servers);
    void _setCurrent(const ServerItem& server);
    bool _tunnelUp() const; // connected or connecting
    void _reconnectNow();
    // Opens `url`; false, and the link offered to be copied, when the system did not take it.
    bool _open(const QString& url);

    Deps _d;
    int _tab = 0;
    QList<ServerItem> _servers;
    ServerItem _current;
    std::optional<Account> _account;
    bool _loading = true;
    std::optional<QString> _error;
    bool _trialBannerHidden = false;
    QTimer _reconnectTimer;
    QString _exclSig;
    bool _evictDialogOpen = false;
    QString _evictBody;
    bool _wasConnected = false;
    std::optional<QDateTime> _lastResumeRefresh;
    QTimer _parentalTimer;
    bool _linking = false;
    LinkFallback _unopened;
    bool _started = false;
};

} // namespace mirvalo
