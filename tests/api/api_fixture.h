#pragma once

#include "api/api_directory.h"
#include "api/mirvalo_api.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "support/fake_service.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <memory>

namespace mirvalo::test {

// The client wired to a fake service on 127.0.0.1, with a stored session token. Time-outs are
// generous for answers and short for a hanging service; a test may change `platform.timing`
// before the first request.
struct ApiFixture {
    static inline const QString kToken = QStringLiteral("tok-7f3a9c2e-secret");

    ApiFixture() {
        platform.timing.apiConnectTimeout = 5s;
        platform.timing.apiReceiveTimeout = 5s;
        platform.endpoints = service.endpoints();
        platform.secrets.put(SessionStore::kTokenKey, kToken);
        platform.settings.setString(DeviceId::kKey, QStringLiteral("0123456789abcdef"));
        directory = std::make_unique<ApiDirectory>(platform.endpoints, platform.clock, platform.timing);
        session = std::make_unique<SessionStore>(platform.secrets, platform.settings);
        deviceId = std::make_unique<DeviceId>(platform.settings);
        api = std::make_unique<MirvaloApi>(*directory, *session, *deviceId);
        api->onUnauthorized = [this] { ++signOuts; };
    }

    template <class T> T run(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    QString storedToken() const { return platform.secrets.value(SessionStore::kTokenKey); }
    std::optional<QString> storedEmail() const { return platform.settings.string(SessionStore::kEmailKey); }

    FakeService service;
    TestPlatform platform;
    std::unique_ptr<ApiDirectory> directory;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<DeviceId> deviceId;
    std::unique_ptr<MirvaloApi> api;
    int signOuts = 0;
};

} // namespace mirvalo::test
