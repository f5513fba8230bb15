#include "app/app_context.h"

#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"
#include "platform/settings_store.h"

namespace mirvalo {

AppContext::AppContext(Options options)
    : _settings(options.settingsFile.isEmpty() ? std::make_unique<SettingsStore>()
                                               : std::make_unique<SettingsStore>(options.settingsFile))
    , _commands(std::make_unique<ProcessCommandRunner>())
    , _clock(std::make_unique<SystemClock>())
    , _system(std::make_unique<HostSystemInfo>())
    , _endpoints(options.endpoints.value_or(ServiceEndpoints())) {
    if (options.memorySecrets) {
        _secrets = std::make_unique<MemorySecretStore>();
    } else {
        _secrets = std::make_unique<KeychainSecretStore>(QStringLiteral("Mirvalo"));
    }
    _colors = std::make_unique<MColors>();
    _theme = std::make_unique<ThemeController>(*_settings, *_system, *_colors);
    _lang = std::make_unique<LangController>(platform());
    _texts = std::make_unique<MTexts>(*_lang);
    _directory = std::make_unique<ApiDirectory>(_endpoints, *_clock, _timing);
    _session = std::make_unique<SessionStore>(*_secrets, *_settings);
    _deviceId = std::make_unique<DeviceId>(*_settings);
    _refInvite = std::make_unique<RefInvite>(*_settings);
    _api = std::make_unique<MirvaloApi>(*_directory, *_session, *_deviceId);
    _root = std::make_unique<RootState>(*_api, *_session, _timing);
}

AppContext::~AppContext() = default;

Platform AppContext::platform() {
    return Platform{*_settings, *_secrets, *_commands, *_clock, *_system, _timing, _endpoints};
}

} // namespace mirvalo
