/*
 * Joins the demo's servers and the simulated host into one world and describes it to the client.
 * The constructor installs the household's routes in the service and adds the probe's own, start()
 * opens the servers, and endpoints() and link() then read the ports, so they belong after a
 * successful start(). Probe replies take their addresses from the host or from a machine file.
 */
#include "demo/demo_world.h"

#include "demo/demo_code_signing.h"

#include "mcore/mcore_adapter_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mirvalo {

namespace {

// What a trace endpoint answers: the address the request came from, as the far side saw it.
LocalReply trace(const QString& ip) {
    return LocalReply::text(QStringLiteral("fl=1\nh=demo\nip=%1\nts=1\nwarp=off\n").arg(ip).toUtf8());
}

// The keys under which the service sends a text meant for a person.
bool shownText(const QString& key) {
    // The match is exact and by key alone, at any depth of the reply.
    static const QStringList keys{QStringLiteral("name"),   QStringLiteral("title"), QStringLiteral("label"),
                                  QStringLiteral("region"), QStringLiteral("q"),     QStringLiteral("a")};
    return keys.contains(key);
}

// Walks the value recursively and appends the markup to non-empty strings under a shown key. Array
// elements inherit the array's key, while an object's members go by their own: with markup "!",
// {"title": ["A", ""], "id": 4} becomes {"title": ["A!", ""], "id": 4}.
QJsonValue dressed(const QJsonValue& value, const QString& key, const QString& markup) {
    if (value.isString()) {
        return shownText(key) && !value.toString().isEmpty() ? QJsonValue(value.toString() + markup) : value;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) {
            out.append(dressed(v, key, markup));
        }
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it) {
            it.value() = dressed(it.value(), it.key(), markup);
        }
        return out;
    }
    return value;
}

} // namespace

DemoWorld::DemoWorld(QString library, DemoHousehold::Mode householdMode)
    : coreLibrary(std::move(library))
    , household(householdMode) {
    household.install(service);
    // Captures a copy of the path, not this world, and reads the state anew at each call.
    host.coreState = [library = coreLibrary] { return readStandinState(library); };
    probe.setRecordLimit(100);
    addProbeRoutes();
}

void DemoWorld::addProbeRoutes() {
    probe.route("GET", QStringLiteral("/cdn-cgi/trace"),
                [this](const LocalRequest&) { return trace(visible().v4); });
    probe.route("GET", QStringLiteral("/cdn-cgi/trace6"), [this](const LocalRequest&) {
        // Without an IPv6 address the probe gets a fault, not a trace with an empty address.
        const std::optional<QString> v6 = visible().v6;
        return v6 ? trace(*v6) : LocalReply::faulty(LocalReply::Fault::Drop);
    });
}

// The file is read again at each probe, so a change the client writes shows in the next answer.
SimulatedWindowsHost::Visible DemoWorld::visible() const {
    if (!_machineFile.isEmpty()) {
        if (std::optional<SimulatedWindowsHost::Visible> seen =
                SimulatedWindowsHost::visibleIn(_machineFile)) {
            return *seen;
        }
    }
    // Until the client has written its machine, that machine is as fresh as this world's own host.
    return {host.visibleV4(), host.visibleV6()};
}

void DemoWorld::answerProbesFor(const QString& machineFile) {
    _machineFile = machineFile;
}

// The first failure skips the servers after it.
bool DemoWorld::start() {
    return service.listen() && probe.listen() && household.start();
}

// Only replies of the service's main server pass this filter; the probe's do not. A body that does
// not parse as JSON stays as it was.
void DemoWorld::dressTexts(const QString& markup) {
    service.server.setReplyFilter([markup](LocalReply& reply) {
        if (!reply.contentType.startsWith("application/json")) {
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        if (doc.isNull()) {
            return;
        }
        // The top level has no key, so strings directly in a top-level array stay plain. A
        // QJsonDocument holds an array or an object, hence the two branches here and below.
        const QJsonValue out =
            dressed(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), QString(), markup);
        reply.body = (out.isArray() ? QJsonDocument(out.toArray()) : QJsonDocument(out.toObject()))
                         .toJson(QJsonDocument::Compact);
    });
}

ServiceEndpoints DemoWorld::endpoints() const {
    const quint16 port = service.port();
    // One port serves for all three bases, since the service answers under each prefix.
    ServiceEndpoints e = ServiceEndpoints::loopback({port, port, port}, probe.port());
    household.point(e);
    // The installers come from the demo's https site and carry the demo maker's signature.
    if (!service.releases.siteCertificate().isNull()) {
        e.extraCaCertificates.append(service.releases.siteCertificate());
    }
    e.codeSignPublisher = DemoReleases::kPublisher;
    e.codeSignIssuer = DemoCodeSigning::kRootName;
    e.codeSignAnchors = {service.releases.signingRoot()};
    return e;
}

DemoWorldLink DemoWorld::link() const {
    DemoWorldLink link;
    link.endpoints = endpoints();
    link.botPage = service.botPage();
    link.paymentPages = {service.paymentPage(QStringLiteral("basic")),
                         service.paymentPage(QStringLiteral("standard")),
                         service.paymentPage(QStringLiteral("family"))};
    return link;
}

} // namespace mirvalo
