#pragma once

#include "api/api_directory.h"
#include "api/mirvalo_api.h"
#include "app/desktop_calls.h"
#include "app/main_shell.h"
#include "app/open_link.h"
#include "app/plan_table.h"
#include "app/root_state.h"
#include "app/shell_process.h"
#include "auth/device_id.h"
#include "auth/device_notice.h"
#include "auth/ref_invite.h"
#include "auth/session_store.h"
#include "content/faq_store.h"
#include "content/support_queue.h"
#include "diag/diag_log.h"
#include "engine/entry_directory.h"
#include "engine/host_resolver.h"
#include "engine/windows_vpn_controller.h"
#include "i18n/lang_controller.h"
#include "i18n/mtexts.h"
#include "mcore/mcore_channel.h"
#include "mcore/mcore_ffi.h"
#include "parental/parental_controller.h"
#include "platform/clipboard.h"
#include "platform/network_interfaces.h"
#include "platform/platform.h"
#include "routing/routing_controller.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "update/code_signature.h"
#include "update/update_check.h"
#include "update/update_prompt.h"
#include "update/updater.h"
#include "winshell/win_autostart.h"
#include "winshell/win_shell.h"

#include <functional>
#include <memory>
#include <optional>

namespace mirvalo {

// The composition root: every process-wide object, made once in `main` and handed down by
// reference. Nothing else in the client creates a long-lived instance.
class AppContext {
public:
    struct Options {
        // A separate settings profile (an INI file); empty: the user's own profile.
        QString settingsFile;
        bool memorySecrets = false;
        // A secret store made by the caller (a test or the demo, already holding a session); not owned.
        SecretStore* secrets = nullptr;
        // Every period of the client; empty: the product's own.
        std::optional<Timing> timing;
        // Where the service and the probes are; empty: the product's own addresses.
        std::optional<ServiceEndpoints> endpoints;
        // Runs the system's commands instead of real processes (the demo's simulated host); not owned.
        CommandRunner* commands = nullptr;
        // The plan sheet's payment links; empty: the product's own.
        std::optional<PaymentLinks> paymentLinks;
        // The native core library; empty: the product's own, by its full path beside the executable.
        QString coreLibrary;
        // What only an administrator may write, kept here instead (the demo's simulated machine);
        // empty: the system's protected folder.
        QString protectedDir;
        // The machine's own addresses for the household search (the demo's network); not owned.
        NetworkInterfaces* interfaces = nullptr;
        // Opens links instead of the system (a test records them); not owned.
        LinkOpener* links = nullptr;
        // The clipboard instead of the system's (a test reads it); not owned.
        Clipboard* clipboard = nullptr;
        // The sign-in bot's link (the demo's bot page); empty: the product's own bot.
        QString signInBotLink;
        // Ends the process with a code once the update's installer runs; empty: the application's exit.
        std::function<void(int)> exit;
    };

    explicit AppContext(Options options);
    ~AppContext();

    Platform platform();

    ThemeController& theme() { return *_theme; }
    MColors& colors() { return *_colors; }
    MMotion& motion() { return _motion; }
    LangController& lang() { return *_lang; }
    MTexts& texts() { return *_texts; }
    RootState& root() { return *_root; }
    MirvaloApi& api() { return *_api; }
    RoutingController& routing() { return *_routing; }
    ParentalController& parental() { return *_parental; }
    DiagLog& diag() { return *_diag; }
    VpnController& vpn() { return *_vpn; }
    RefInvite& refInvite() { return *_refInvite; }
    SupportQueue& supportQueue() { return *_supportQueue; }
    FaqStore& faq() { return *_faq; }
    // The window-shell channel (its native side joins with `WinShell::init`) and the autostart task.
    WinShell& winShell() { return *_winShell; }
    WinAutostart& winAutostart() { return *_winAutostart; }
    // The machine's own IPv4 addresses, for the household search.
    NetworkInterfaces& interfaces() { return *_interfaces; }
    LinkOpener& links() { return *_links; }
    ShellProcess& shellProcess() { return _shellProcess; }
    DeviceNotice& deviceNotice() { return *_deviceNotice; }
    Clipboard& clipboard() { return *_clipboard; }
    // Start with Windows and the close button's mode, as the account screen changes them.
    AutostartCalls& autostart() { return _autostart; }
    CloseModeCall& closeMode() { return _closeMode; }
    UpdatePrompt& updates() { return *_updates; }

private:
    RootState::Hooks rootHooks();
    // Queued support messages go out once the shell has loaded the account and whenever the
    // tunnel comes up: "next time" need not wait for the support page.
    void flushSupportOnShellLoad(MainShell& shell);
    void flushSupportOnConnect();
    void makeUpdates(std::function<void(int)> exit);

    std::unique_ptr<KeyValueStore> _settings;
    std::unique_ptr<SecretStore> _ownSecrets;
    SecretStore* _secrets = nullptr;
    std::unique_ptr<CommandRunner> _ownCommands;
    CommandRunner* _commands = nullptr;
    std::unique_ptr<Clock> _clock;
    std::unique_ptr<SystemInfo> _system;
    Timing _timing;
    ServiceEndpoints _endpoints;
    HostNetworkInterfaces _hostInterfaces;
    NetworkInterfaces* _interfaces = nullptr;

    std::unique_ptr<MColors> _colors;
    MMotion _motion;
    std::unique_ptr<ThemeController> _theme;
    std::unique_ptr<LangController> _lang;
    std::unique_ptr<MTexts> _texts;
    std::unique_ptr<ApiDirectory> _directory;
    std::unique_ptr<SessionStore> _session;
    std::unique_ptr<DeviceId> _deviceId;
    std::unique_ptr<RefInvite> _refInvite;
    std::unique_ptr<MirvaloApi> _api;
    std::unique_ptr<RoutingController> _routing;
    std::unique_ptr<ParentalController> _parental;
    std::unique_ptr<DiagLog> _diag;
    std::unique_ptr<SupportQueue> _supportQueue;
    std::unique_ptr<FaqStore> _faq;
    bool _tunnelWasUp = false;
    std::unique_ptr<EntryDirectory> _entries;
    SystemHostResolver _resolver;
    std::unique_ptr<McoreFfi> _core;
    std::unique_ptr<McoreStateChannel> _coreState;
    std::unique_ptr<WindowsVpnController> _vpn;
    std::unique_ptr<DeviceNotice> _deviceNotice;
    ShellProcess _shellProcess;
    std::unique_ptr<WinShell> _winShell;
    std::unique_ptr<WinAutostart> _winAutostart;
    DesktopLinkOpener _desktopLinks;
    LinkOpener* _links = &_desktopLinks;
    SystemClipboard _systemClipboard;
    Clipboard* _clipboard = &_systemClipboard;
    AutostartCalls _autostart;
    CloseModeCall _closeMode;
    PaymentLinks _paymentLinks;
    std::unique_ptr<UpdateCheck> _updateCheck;
    std::unique_ptr<CodeSignature> _codeSignature;
    std::unique_ptr<Updater> _updater;
    std::unique_ptr<UpdatePrompt> _updates;
    std::unique_ptr<RootState> _root;
};

} // namespace mirvalo
