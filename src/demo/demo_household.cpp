/*
 * Plays a household with Tavrin devices in two places: local HTTP servers that answer as a device
 * on the network, and routes on the demo service that list, pair, rename and revoke devices.
 * start() opens the local side according to the mode, and point() then copies the resulting ports
 * into the endpoints, so it has to run after start(). install() adds the service side and must
 * precede addDevice(), which registers routes through the stored service. The service handlers
 * share the `devices` list, so a change made by one shows in the next answer of another.
 */
#include "demo/demo_household.h"

#include "demo/demo_service.h"
#include "platform/service_endpoints.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace mirvalo {

namespace {

// The service's API routes are registered once under each of these, so a request gets the same
// answer through any of the three.
const std::array<QString, 3> kPrefixes{QStringLiteral("/vpnapi"), QStringLiteral("/wx-data"),
                                       QStringLiteral("/q-feed")};

LocalReply ok(const QJsonObject& body) {
    return LocalReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A body that is not a JSON object gives an empty object, so the handlers see a missing field and
// not an error.
QJsonObject bodyOf(const LocalRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// A page in the look of the demo's other stand-in pages.
LocalReply page(const QString& title, const QString& text) {
    // Both texts go into one arg() call, so a "%2" inside the title is not replaced by the second
    // text.
    return LocalReply::html(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                           "<body><h1>%1</h1><p>%2</p></body></html>")
                                .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
                                .toUtf8(),
                            200);
}

// Hosts that accept and never answer, one in each batch of 32 ahead of the Tavrin and one behind.
const int kSilentHosts[] = {20, 50, 80, 110, 140, 170, 200, 230};

} // namespace

// Names match exactly, in lower case. An unknown name gives no mode at all, which differs from
// "none", a valid mode that opens nothing.
std::optional<DemoHousehold::Mode> DemoHousehold::modeFromName(const QString& name) {
    if (name == QLatin1String("mdns")) {
        return Mode::Mdns;
    }
    if (name == QLatin1String("sweep")) {
        return Mode::Sweep;
    }
    if (name == QLatin1String("old")) {
        return Mode::Old;
    }
    if (name == QLatin1String("none")) {
        return Mode::None;
    }
    return std::nullopt;
}

DemoHousehold::DemoHousehold(Mode mode)
    : _mode(mode) {
    // Appended directly and not through addDevice(), because no service is known yet; install()
    // adds its route later.
    devices.append(QJsonObject{{"device_id", "tv-77"},
                               {"label", "Living room"},
                               {"online", true},
                               {"last_seen", "2026-01-10T08:00:00Z"},
                               {"exit_ip", "203.0.113.99"}});
}

DemoHousehold::~DemoHousehold() = default;

bool DemoHousehold::listenOn(LocalHttpServer& server, const QString& address) {
    if (!server.listenOn(QHostAddress(address), _port)) {
        return false;
    }
    // The port the first server got is kept, so each later server binds the same port on its own
    // address. The endpoints hold a single household port, which must fit all of them.
    _port = server.port();
    return true;
}

// Stops at the first listener that cannot open and returns false; whatever opened before stays
// open until the object goes away.
bool DemoHousehold::start() {
    if (_mode == Mode::None) {
        return true;
    }
    _device = std::make_unique<LocalHttpServer>();
    _device->setRecordLimit(50);
    // The old device differs in its path and in its field names, such as "ip" and "ver" where the
    // newer one says "exit_ip" and "version". It also listens on another address.
    if (_mode == Mode::Old) {
        _device->route("GET", QStringLiteral("/info.sh"),
                       LocalReply::text(R"({"tunnel":"UP","active":1,"ip":"203.0.113.150","ver":"1.9.3",)"
                                        R"("uptime":"12 d 3 h"})"));
    } else {
        _device->route("GET", QStringLiteral("/cgi-bin/info.sh"),
                       LocalReply::text(R"({"ok":true,"vpn":"up","activated":true,"exit_ip":"203.0.113.77",)"
                                        R"("server":"Netherlands","version":"2.4.1","uptime":"3 d 4 h",)"
                                        R"("mem":"41 %"})"));
        _device->route("GET", QStringLiteral("/cgi-bin/state.sh"), LocalReply::text(R"({"activated":true})"));
    }
    _device->route("GET", QStringLiteral("/"),
                   page(QStringLiteral("Tavrin"),
                        QStringLiteral("The local cabinet of the demo Tavrin. It opens without internet.")));
    if (!listenOn(*_device, _mode == Mode::Old ? kOldAddress : kAddress)) {
        return false;
    }
    if (_mode == Mode::Sweep) {
        for (const int host : kSilentHosts) {
            auto silent = std::make_shared<LocalHttpServer>();
            silent->setRecordLimit(10);
            // The fallback takes any path, so a probe connects and then waits until its own
            // timeout.
            silent->setFallback(
                [](const LocalRequest&) { return LocalReply::faulty(LocalReply::Fault::Hang); });
            if (!listenOn(*silent, QStringLiteral("127.0.9.%1").arg(host))) {
                return false;
            }
            // The list keeps the server alive past this loop.
            _silent.append(silent);
        }
    }
    // The announcement carries `_port`, so it can only be made after the device's server is
    // listening.
    if (_mode == Mode::Mdns) {
        _responder = std::make_unique<MdnsResponder>();
        _responder->devices.append(MdnsResponder::Device{QStringLiteral("Tavrin 77"),
                                                         QStringLiteral("tavrin-77.local"), kAddress, _port});
        if (!_responder->listen()) {
            return false;
        }
    }
    return true;
}

// Leaves alone what this mode did not open: without a responder, for instance, the mDNS port keeps
// its earlier value.
void DemoHousehold::point(ServiceEndpoints& endpoints) const {
    if (_port != 0) {
        endpoints.householdPort = _port;
    }
    if (_responder) {
        endpoints.mdnsPort = _responder->port();
    }
}

// Keeps a pointer to the service, and the handlers capture this object, so both must live as long
// as requests can arrive.
void DemoHousehold::install(DemoService& service) {
    _service = &service;
    const auto route = [&service, this](const QByteArray& method, const QString& path,
                                        std::function<LocalReply(const LocalRequest&)> handler) {
        for (const QString& prefix : kPrefixes) {
            service.server.route(method, prefix + path, [this, handler](const LocalRequest& request) {
                // The session is checked before the handler runs, so an unauthenticated request
                // changes nothing, not even the pairing countdown.
                if (!_service->sessionValid(QString::fromUtf8(request.header("X-Session-Token")))) {
                    return LocalReply::json(R"({"detail":"not_authenticated"})", 401);
                }
                return handler(request);
            });
        }
    };
    route("GET", QStringLiteral("/tavrin/devices"), [this](const LocalRequest&) { return list(); });
    route("POST", QStringLiteral("/device/generate-code"),
          [this](const LocalRequest& request) { return generateCode(request); });
    route("POST", QStringLiteral("/tavrin/cabinet-link"),
          [this](const LocalRequest& request) { return cabinetLink(request); });
    route("POST", QStringLiteral("/web/devices/revoke"),
          [this](const LocalRequest& request) { return revoke(request); });
    // Passes the devices present so far through addDevice() to give them their rename routes. The
    // list is copied and cleared first, or each of them would appear twice.
    const QList<QJsonObject> current = devices;
    devices.clear();
    for (const QJsonObject& device : current) {
        addDevice(device);
    }
    // Registered without a prefix, to match the link that cabinetLink() builds.
    service.server.route("GET", QStringLiteral("/tavrin/cabinet"), [this](const LocalRequest& request) {
        const int i = indexOf(request.query.queryItemValue(QStringLiteral("device")));
        if (i < 0) {
            return LocalReply::html("<html><body><h1>Tavrin</h1><p>No such Tavrin.</p></body></html>", 404);
        }
        QString name = devices[i].value("label").toString();
        // A newly paired device has an empty label until it is renamed.
        if (name.isEmpty()) {
            name = QStringLiteral("Таврин");
        }
        return page(name, QStringLiteral("The remote cabinet of this Tavrin in the demo world."));
    });
}

void DemoHousehold::addDevice(const QJsonObject& device) {
    devices.append(device);
    const QString id = device.value("device_id").toString();
    for (const QString& prefix : kPrefixes) {
        // The route holds the id and not the index, because revoking a device shifts the ones
        // behind it.
        _service->server.route(
            "PATCH", prefix + QStringLiteral("/tavrin/devices/") + id,
            [this, id](const LocalRequest& request) {
                if (!_service->sessionValid(QString::fromUtf8(request.header("X-Session-Token")))) {
                    return LocalReply::json(R"({"detail":"not_authenticated"})", 401);
                }
                return rename(id, request);
            });
    }
}

int DemoHousehold::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // An empty id matches nothing, so a request without "device_id" is treated like one for an
        // unknown device.
        if (!id.isEmpty() && devices[i].value("device_id").toString() == id) {
            return int(i);
        }
    }
    return -1;
}

LocalReply DemoHousehold::list() {
    // Pairing is simulated by counting list requests after a code was made. With two polls left,
    // the first request lowers the count to 1; the second reaches 0 and already includes the new
    // device. The -1 then stops the countdown until another code is requested.
    if (_pollsLeft > 0 && --_pollsLeft == 0) {
        _pollsLeft = -1;
        // Only ever counts up, so the id of a revoked device is not given out again.
        ++_paired;
        addDevice(QJsonObject{{"device_id", QStringLiteral("tv-new-%1").arg(_paired)},
                              {"label", ""},
                              {"online", true},
                              {"last_seen", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                              {"exit_ip", "203.0.113.120"}});
    }
    QJsonArray array;
    for (const QJsonObject& device : std::as_const(devices)) {
        array.append(device);
    }
    return ok(QJsonObject{{"devices", array}});
}

LocalReply DemoHousehold::generateCode(const LocalRequest& request) {
    // A connection code signs in to the account: the service's own.
    if (bodyOf(request).value("platform").toString() == QLatin1String("login")) {
        return _service->loginCodeReply(request);
    }
    // Only this platform starts a pairing, and a full household is refused before the countdown is
    // touched. Asking again while one is pending starts the count afresh.
    if (bodyOf(request).value("platform").toString() == QLatin1String("tavrin")) {
        if (devices.size() >= kSlots) {
            return LocalReply::json(R"({"detail":"no_free_slots"})", 403);
        }
        _pollsLeft = kPollsToPair;
    }
    return ok(QJsonObject{{"code", "482913"}, {"ttl", 600}});
}

LocalReply DemoHousehold::cabinetLink(const LocalRequest& request) {
    const QString id = bodyOf(request).value("device_id").toString();
    if (indexOf(id) < 0) {
        return LocalReply::json(R"({"detail":"not_found"})", 404);
    }
    // The id is percent-encoded so that a character such as "&" stays part of the value and does
    // not end it.
    return ok(QJsonObject{{"url", _service->origin() + QStringLiteral("/tavrin/cabinet?device=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(id))}});
}

LocalReply DemoHousehold::revoke(const LocalRequest& request) {
    const int i = indexOf(bodyOf(request).value("device_id").toString());
    if (i < 0) {
        return ok(QJsonObject{{"revoked", 0}});
    }
    // The rename route stays registered, but rename() no longer finds the id and answers 404.
    // Revoking the same id again reports 0.
    devices.removeAt(i);
    return ok(QJsonObject{{"revoked", 1}});
}

LocalReply DemoHousehold::rename(const QString& id, const LocalRequest& request) {
    const int i = indexOf(id);
    if (i < 0) {
        return LocalReply::json(R"({"detail":"not_found"})", 404);
    }
    const QString label = bodyOf(request).value("label").toString().trimmed();
    // Measured after trimming, in UTF-16 units: 32 are accepted and 33 refused, and a label of
    // spaces alone counts as empty.
    if (label.isEmpty() || label.size() > 32) {
        return LocalReply::json(R"({"detail":"bad_label"})", 422);
    }
    devices[i]["label"] = label;
    return ok(QJsonObject{{"ok", true}});
}

} // namespace mirvalo
