#pragma once

#include "demo/local_http_server.h"
#include "demo/mdns_responder.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace mirvalo {

class DemoService;
struct ServiceEndpoints;

// The demo world's household: a Tavrin on 127.0.9.77 with its status and local cabinet, what finds
// it (an mDNS responder on 127.0.0.1, or only the sweep), and the service's side of the account's
// Tavrins (list, pairing code, cabinet link, removal, renaming).
class DemoHousehold {
public:
    enum class Mode {
        Mdns,  // announced over mDNS: found as the tab opens
        Sweep, // found only by sweeping 127.0.9.0/24; one silent host in each batch
        Old,   // older firmware ("/info.sh" only) at kOldAddress, found by typing it
        None,  // no Tavrin on this network
    };
    static std::optional<Mode> modeFromName(const QString& name);

    static inline const QString kAddress = QStringLiteral("127.0.9.77");
    static inline const QString kOldAddress = QStringLiteral("127.0.9.150");
    // The address this machine has on the demo's household network.
    static inline const QString kOwnAddress = QStringLiteral("127.0.9.23");
    // A pairing code appears as a new Tavrin on this poll of the list after it was issued.
    static constexpr int kPollsToPair = 2;
    static constexpr int kSlots = 2;

    explicit DemoHousehold(Mode mode = Mode::Mdns);
    ~DemoHousehold();

    // Opens the device, the silent hosts and the responder that the mode asks for.
    bool start();
    // The device port and the responder in `endpoints`.
    void point(ServiceEndpoints& endpoints) const;
    // The service's household routes; they replace any it had.
    void install(DemoService& service);

    Mode mode() const { return _mode; }
    // The account's Tavrins as the service lists them.
    QList<QJsonObject> devices;

private:
    LocalReply list();
    LocalReply generateCode(const LocalRequest& request);
    LocalReply cabinetLink(const LocalRequest& request);
    LocalReply revoke(const LocalRequest& request);
    LocalReply rename(const QString& id, const LocalRequest& request);
    void addDevice(const QJsonObject& device);
    int indexOf(const QString& id) const;
    bool listenOn(LocalHttpServer& server, const QString& address);

    Mode _mode;
    DemoService* _service = nullptr;
    quint16 _port = 0;
    std::unique_ptr<LocalHttpServer> _device;
    QList<std::shared_ptr<LocalHttpServer>> _silent;
    std::unique_ptr<MdnsResponder> _responder;
    int _pollsLeft = -1; // polls until the pending code pairs; -1: none pending
    int _paired = 0;
};

} // namespace mirvalo
