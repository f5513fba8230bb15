#pragma once

#include "api/api_directory.h"
#include "api/mirvalo_api.h"
#include "app/root_state.h"
#include "auth/device_id.h"
#include "auth/ref_invite.h"
#include "auth/session_store.h"
#include "i18n/lang_controller.h"
#include "i18n/mtexts.h"
#include "platform/platform.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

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
        // Where the service and the probes are; empty: the product's own addresses.
        std::optional<ServiceEndpoints> endpoints;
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

private:
    std::unique_ptr<KeyValueStore> _settings;
    std::unique_ptr<SecretStore> _secrets;
    std::unique_ptr<CommandRunner> _commands;
    std::unique_ptr<Clock> _clock;
    std::unique_ptr<SystemInfo> _system;
    Timing _timing;
    ServiceEndpoints _endpoints;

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
    std::unique_ptr<RootState> _root;
};

} // namespace mirvalo
