// The demo accounts' VPN devices and sign-in sessions.
#include "demo/demo_replies.h"
#include "demo/demo_service.h"

namespace mirvalo {

using namespace demo;

namespace {

// Keeps each account's VPN devices and lists or ends its sign-in sessions. noteDevice() records a
// device under the account with the given uuid, and the device routes then list, revoke and rename
// those records by their small per-account ids. Sessions live in one table for all accounts, keyed
// by token, so both session routes filter it by account id and use the request's own token to tell
// the current session from the others.
constexpr int kMaxLabel = 32;

// The name and last_seen are left out when unset, rather than sent as empty or null.
QJsonObject deviceJson(const DemoDevice& d) {
    QJsonObject o{{"id", d.id}, {"device_id", d.deviceId}, {"platform", d.platform}};
    if (!d.name.isEmpty()) {
        o["name"] = d.name;
    }
    if (d.lastSeen) {
        o["last_seen"] = d.lastSeen->toUTC().toString(Qt::ISODate);
    }
    return o;
}

// Points into the account's own list, so the result is good only until that list changes. Null
// when the id is unknown.
DemoDevice* findDevice(DemoAccount& a, int id) {
    for (DemoDevice& d : a.devices) {
        if (d.id == id) {
            return &d;
        }
    }
    return nullptr;
}

} // namespace

// A known device only gets a new lastSeen; an unknown one is appended. An empty device id or a
// uuid of no account changes nothing.
void DemoService::noteDevice(const QString& uuid, const QString& deviceId) {
    if (deviceId.isEmpty()) {
        return;
    }
    for (DemoAccount& a : _accounts) {
        if (a.uuid != uuid) {
            continue;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int next = 1;
        for (DemoDevice& d : a.devices) {
            if (d.deviceId == deviceId) {
                d.lastSeen = now;
                return;
            }
            // Ends one above the highest id in the list: ids 1 and 4 give 2, then 5. An empty list
            // leaves 1.
            next = std::max(next, d.id + 1);
        }
        a.devices.append(DemoDevice{next, deviceId, QStringLiteral("windows"), QString(), now});
        return;
    }
}

void DemoService::addDeviceRoutes() {
    accountRoute("GET", QStringLiteral("/api/web/devices"), [](DemoAccount& a, const LocalRequest&) {
        QJsonArray items;
        for (const DemoDevice& d : std::as_const(a.devices)) {
            items.append(deviceJson(d));
        }
        // A negative deviceLimit stands for no limit.
        return ok(QJsonObject{{"slots", a.deviceSlots}, {"unlimited", a.deviceLimit < 0}, {"items", items}});
    });
    accountRoute(
        "POST", QStringLiteral("/api/web/devices/revoke"), [](DemoAccount& a, const LocalRequest& request) {
            // A missing or non-numeric id reads as 0, below the ids noteDevice() gives out. An id
            // that matches nothing is no error: the answer says 0 revoked.
            const int id = requestJson(request).value("id").toInt();
            const qsizetype revoked = a.devices.removeIf([id](const DemoDevice& d) { return d.id == id; });
            return ok(QJsonObject{{"revoked", int(revoked)}});
        });
    accountRoute("POST", QStringLiteral("/api/web/devices/rename"),
                 [](DemoAccount& a, const LocalRequest& request) {
                     // This 404 is an HTML page, while an unknown device below gets a JSON refusal
                     // with the same status.
                     if (a.renameUnsupported) {
                         return LocalReply::html("<html><body><h1>404 Not Found</h1></body></html>", 404);
                     }
                     const QJsonObject body = requestJson(request);
                     DemoDevice* d = findDevice(a, body.value("id").toInt());
                     if (d == nullptr) {
                         return refusal("not_found", 404);
                     }
                     // Trims the ends and collapses inner runs of whitespace before the length is
                     // measured: "  My   PC " becomes "My PC", 5 characters. An empty label is
                     // accepted and removes the name from the listing.
                     const QString label = body.value("label").toString().simplified();
                     if (label.size() > kMaxLabel) {
                         return refusal("name_too_long", 422);
                     }
                     d->name = label;
                     return ok(QJsonObject{{"ok", true}});
                 });
    route("POST", QStringLiteral("/api/web/devices/ack"), [](const LocalRequest&) {
        return ok(QJsonObject{{"ok", true}});
    });
}

void DemoService::addSessionRoutes() {
    accountRoute(
        "GET", QStringLiteral("/api/web/sessions"), [this](DemoAccount& a, const LocalRequest& request) {
            const QString current = tokenOf(request);
            QList<std::pair<QString, Session>> mine;
            for (auto it = _sessions.cbegin(); it != _sessions.cend(); ++it) {
                if (it->accountId == a.id) {
                    mine.append({it.key(), it.value()});
                }
            }
            // The table is keyed by token and gives no useful order, so the sessions are sorted by
            // creation time, oldest first.
            std::sort(mine.begin(), mine.end(),
                      [](const auto& x, const auto& y) { return x.second.created < y.second.created; });
            QJsonArray items;
            int n = 0;
            for (const auto& [token, s] : mine) {
                // The id is only the position in this answer, counted from 1, and can change once
                // sessions are revoked. The token itself is compared but not sent.
                items.append(QJsonObject{{"id", ++n},
                                         {"current", token == current},
                                         {"title", s.title},
                                         {"platform", s.platform},
                                         {"created_at", s.created.toUTC().toString(Qt::ISODate)}});
            }
            return ok(QJsonObject{{"items", items}, {"total", int(items.size())}});
        });
    accountRoute("POST", QStringLiteral("/api/web/sessions/revoke-others"),
                 [this](DemoAccount& a, const LocalRequest& request) {
                     const QString current = tokenOf(request);
                     const int id = a.id;
                     // Both conditions are needed: the table holds every account's sessions, and
                     // the caller must stay signed in.
                     const qsizetype revoked =
                         _sessions.removeIf([id, &current](QHash<QString, Session>::iterator it) {
                             return it->accountId == id && it.key() != current;
                         });
                     return ok(QJsonObject{{"revoked", int(revoked)}});
                 });
}

} // namespace mirvalo
