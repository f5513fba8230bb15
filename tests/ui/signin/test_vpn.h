#pragma once

#include "engine/vpn_controller.h"

#include <QStringList>

namespace mirvalo::test {

// A tunnel for the sign-in screens: records what it was asked, with the access key in force, and
// ends a connect in the status a test chooses.
class TestVpn final : public VpnController {
public:
    TestVpn()
        : VpnController(DiagSink{}) {}

    QCoro::Task<void> connect(int serverId, bool) override {
        calls << QStringLiteral("connect %1 uid=%2").arg(serverId).arg(uid().value_or(QStringLiteral("-")));
        setServerId(serverId);
        if (connectEndsIn == VpnStatus::error) {
            setStatus(VpnStatus::error, {.error = QStringLiteral("no tunnel")});
        } else {
            setStatus(connectEndsIn);
        }
        co_return;
    }
    QCoro::Task<void> disconnect(bool) override {
        calls << QStringLiteral("disconnect");
        setServerId(std::nullopt);
        if (disconnectFails) {
            setStatus(VpnStatus::error, {.error = QStringLiteral("adapter stuck")});
        } else {
            setStatus(VpnStatus::disconnected);
        }
        co_return;
    }
    QCoro::Task<void> toggle(int serverId) override {
        calls << QStringLiteral("toggle %1").arg(serverId);
        co_return;
    }
    QCoro::Task<void> switchTo(int serverId) override {
        calls << QStringLiteral("switchTo %1").arg(serverId);
        co_return;
    }

    VpnStatus connectEndsIn = VpnStatus::connected;
    bool disconnectFails = false;
    QStringList calls;
};

} // namespace mirvalo::test
