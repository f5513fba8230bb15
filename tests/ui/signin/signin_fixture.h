#pragma once

#include "api/api_directory.h"
#include "api/mirvalo_api.h"
#include "app/fake_vpn.h"
#include "auth/device_id.h"
#include "auth/ref_invite.h"
#include "auth/session_store.h"
#include "platform/clipboard.h"
#include "support/fake_service.h"
#include "support/test_platform.h"
#include "ui/signin/signin_services.h"

#include <QJsonObject>
#include <memory>

namespace mirvalo::test {

// The sign-in services wired to a fake service on 127.0.0.1, without a stored session, with a
// recording tunnel and a link opener that a test can make fail. Timings are the test platform's
// (shrunk); a test changes `platform.timing` before it makes a view model.
struct SignInFixture {
    SignInFixture() {
        platform.endpoints = service.endpoints();
        platform.settings.setString(DeviceId::kKey, QStringLiteral("0123456789abcdef"));
        directory = std::make_unique<ApiDirectory>(platform.endpoints, platform.clock, platform.timing);
        session = std::make_unique<SessionStore>(platform.secrets, platform.settings);
        deviceId = std::make_unique<DeviceId>(platform.settings);
        api = std::make_unique<MirvaloApi>(*directory, *session, *deviceId);
        refInvite = std::make_unique<RefInvite>(platform.settings);
        services = std::make_unique<SignInServices>(*api, vpn, *refInvite, platform.clock, platform.timing,
                                                    [this](const QString& link) {
                                                        opened << link;
                                                        return openerWorks;
                                                    });
        services->clipboard = &clipboard;
    }

    QString storedToken() const { return platform.secrets.value(SessionStore::kTokenKey); }

    // The account of "/api/web/me": confirmed in Telegram or not, with an access key or not.
    static QJsonObject account(bool confirmed, bool withUuid = true) {
        QJsonObject json{
            {"id", 7}, {"name", "Vera"}, {"email", "vera@example.org"}, {"trial_pending", !confirmed}};
        if (withUuid) {
            json.insert("uuid", "5b0c3c1e-uuid");
        }
        if (confirmed) {
            json.insert("telegram_id", 42);
        }
        return json;
    }

    FakeService service;
    TestPlatform platform;
    std::unique_ptr<ApiDirectory> directory;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<DeviceId> deviceId;
    std::unique_ptr<MirvaloApi> api;
    std::unique_ptr<RefInvite> refInvite;
    FakeVpn vpn;
    QStringList opened;
    bool openerWorks = true;
    MemoryClipboard clipboard;
    std::unique_ptr<SignInServices> services;
};

} // namespace mirvalo::test
