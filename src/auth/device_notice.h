#pragma once

#include "api/vpn_devices.h"
#include "platform/timing.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace mirvalo {

class DeviceId;
class MirvaloApi;

// The one-time message shown when the service reports that this device took or lost a device slot.
// Process-wide: the busy flag keeps two views (the shell and the account screen) from showing the
// same message twice.
class DeviceNotice : public QObject {
    Q_OBJECT
public:
    DeviceNotice(DeviceId& deviceId, const Timing& timing, QObject* parent = nullptr);

    // Asks the calling view to show a transient message bar with `text` for `duration`.
    using ShowBar = std::function<void(const QString& text, Ms duration)>;

    // Looks for a notice about this device (in `devices`, else in a fresh list), shows it through
    // `showBar` while `context` is still alive, and acknowledges it to the service, also when the
    // view has no message bar (`showBar` empty). Returns at once while another check runs.
    QCoro::Task<void> check(QPointer<QObject> context, QPointer<MirvaloApi> api, ShowBar showBar = {},
                            std::optional<VpnDevices> devices = std::nullopt);
    bool busy() const { return _busy; }

    // The message for a notice code, or none.
    static std::optional<QString> text(const std::optional<QString>& notice, const VpnDevices& devices);
    // The display name of a platform code ("android", "ios", …).
    static QString platformName(const QString& platform);

private:
    DeviceId& _deviceId;
    const Timing& _timing;
    bool _busy = false;
};

} // namespace mirvalo
