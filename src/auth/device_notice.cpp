/*
 * Finds this device in the service's device list, turns its notice code into a translated message,
 * shows it and acknowledges it. A check is a coroutine that may outlive the objects it works with,
 * so guarded pointers are tested again after the list request. One busy flag covers the whole run,
 * including the wait for the acknowledgement.
 */
#include "auth/device_notice.h"

#include "api/mirvalo_api.h"
#include "auth/device_id.h"
#include "i18n/mstrings.h"

namespace mirvalo {

namespace {

// Clears the busy flag however a check ends.
struct BusyFlag {
    QPointer<QObject> owner;
    bool& flag;
    // `flag` refers to a member of the owner, so it may be written only while the owner exists;
    // the guarded pointer turns null on the owner's destruction.
    ~BusyFlag() {
        if (owner) {
            flag = false;
        }
    }
};

} // namespace

DeviceNotice::DeviceNotice(DeviceId& deviceId, const Timing& timing, QObject* parent)
    : QObject(parent)
    , _deviceId(deviceId)
    , _timing(timing) {}

QCoro::Task<void> DeviceNotice::check(QPointer<QObject> context, QPointer<MirvaloApi> api, ShowBar showBar,
                                      std::optional<VpnDevices> devices) {
    if (_busy) {
        co_return;
    }
    _busy = true;
    QPointer<DeviceNotice> self(this);
    const BusyFlag busy{QPointer<QObject>(this), _busy};
    const QString myId = _deviceId.get();
    // A list passed by the caller saves the request, but `api` is still needed below for the
    // acknowledgement.
    if (!devices && api) {
        devices = co_await api->vpnDevices();
        if (!self) {
            co_return;
        }
    }
    // If the view went away during the request, the notice is neither shown nor acknowledged.
    if (!devices || !context || !api) {
        co_return;
    }
    const auto mine = std::find_if(devices->items.cbegin(), devices->items.cend(),
                                   [&myId](const VpnDevice& d) { return d.deviceId == myId; });
    if (mine == devices->items.cend()) {
        co_return;
    }
    const std::optional<QString> message = text(mine->notice, *devices);
    // An empty or unknown code ends here without an acknowledgement.
    if (!message) {
        co_return;
    }
    if (showBar) {
        showBar(*message, _timing.deviceNoticeShowFor);
    }
    co_await api->ackDeviceNotice(myId);
}

std::optional<QString> DeviceNotice::text(const std::optional<QString>& notice, const VpnDevices& devices) {
    if (!notice || notice->isEmpty()) {
        return std::nullopt;
    }
    const QString n = QString::number(devices.slotCount);
    if (*notice == QLatin1String("evicted")) {
        return mt(QStringLiteral("acct.evicted"), {{QStringLiteral("n"), n}});
    }
    if (notice->startsWith(QLatin1String("replaced"))) {
        // The platform follows the colon: "replaced:ios" has it at index 8, so mid(9) gives "ios".
        // A plain "replaced" or "replaced:" leaves the platform empty and gets the generic device
        // name.
        const qsizetype colon = notice->indexOf(QLatin1Char(':'));
        const QString platform = colon < 0 ? QString() : notice->mid(colon + 1);
        const QString d =
            platform.isEmpty() ? mt(QStringLiteral("notice.deviceOther")) : platformName(platform);
        // The wording with a slot number needs a real limit; an unlimited plan or a count of 0
        // takes the text without one.
        if (!devices.unlimited && devices.slotCount > 0) {
            return mt(QStringLiteral("notice.replaced"),
                      {{QStringLiteral("n"), n}, {QStringLiteral("d"), d}});
        }
        return mt(QStringLiteral("notice.replacedNoLimit"), {{QStringLiteral("d"), d}});
    }
    return std::nullopt;
}

QString DeviceNotice::platformName(const QString& platform) {
    if (platform == QLatin1String("android")) {
        return QStringLiteral("Android");
    }
    if (platform == QLatin1String("ios")) {
        return mt(QStringLiteral("acct.platformIos"));
    }
    if (platform == QLatin1String("windows")) {
        return QStringLiteral("Windows");
    }
    if (platform == QLatin1String("macos")) {
        return QStringLiteral("Mac");
    }
    if (platform == QLatin1String("tvos")) {
        return QStringLiteral("Apple TV");
    }
    if (platform == QLatin1String("tavrin")) {
        return mt(QStringLiteral("notice.deviceTavrin"));
    }
    return mt(QStringLiteral("notice.deviceOther"));
}

} // namespace mirvalo
