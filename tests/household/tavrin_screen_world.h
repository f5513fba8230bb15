/*
 * Sets up an account with one online device and builds the services and the model on top of it.
 * The constructor scripts the fake HTTP answers first; model() then calls services(), which joins
 * the API client, a probe on the loopback network and two recording callbacks on first use and
 * returns the same object afterwards. A test changes the answers through devices() and account()
 * and reads opened and copied after acting on the model. The world must outlive each model it
 * hands out, since a model is given a bare pointer to the services.
 */
#pragma once

// The household screen's model with everything it talks to: the service on 127.0.0.1, a household
// network on loopback, and fakes behind the seams. The links it opens and what it copies are kept.

#include "api/mirvalo_api.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "household/household_network.h"
#include "support/fake_service.h"
#include "support/test_platform.h"
#include "ui/screens/household_services.h"
#include "ui/screens/tavrin_screen_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

namespace mirvalo::test {

struct TavrinScreenWorld {
    TavrinScreenWorld() {
        tp.endpoints = service.endpoints();
        tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok"));
        // Still, the poll waits between its requests long enough for a test to look.
        tp.timing.householdPollInterval = 20ms;
        // Unless a test announces a device, the mDNS look-up runs to its cut-off, so this keeps
        // discovery short.
        net.timing.householdMdnsCutoff = 300ms;
        devices({device("tv-1", "Living room", true)});
        account(2, QStringLiteral("https://pay.example/tavrin"));
        service.json("POST", QStringLiteral("/device/generate-code"),
                     QJsonObject{{"code", "482913"}, {"ttl", 600}});
    }

    static QJsonObject device(const char* id, const char* label, bool online, const char* lastSeen = nullptr,
                              const char* exitIp = "203.0.113.9") {
        QJsonObject d{{"device_id", QString::fromUtf8(id)},
                      {"label", QString::fromUtf8(label)},
                      {"online", online},
                      {"exit_ip", QString::fromUtf8(exitIp)}};
        // Without lastSeen the key is left out altogether, not sent as null or as an empty text.
        if (lastSeen) {
            d["last_seen"] = QString::fromUtf8(lastSeen);
        }
        return d;
    }
    void devices(const QList<QJsonObject>& list) {
        QJsonArray array;
        for (const QJsonObject& d : list) {
            array.append(d);
        }
        service.json("GET", QStringLiteral("/tavrin/devices"), QJsonObject{{"devices", array}});
    }
    void account(int tavrinSlots, const QString& buyUrl) {
        service.json("GET", QStringLiteral("/api/web/me"),
                     QJsonObject{{"id", 1},
                                 {"name", "Demo"},
                                 {"plan", "standard"},
                                 {"tavrin_slots", tavrinSlots},
                                 {"tavrin_buy_url", buyUrl}});
    }

    HouseholdServices& services() {
        if (!_services) {
            _services = std::make_unique<HouseholdServices>(
                api, std::make_unique<TavrinProbe>(net.endpoints, net.timing, net.interfaces), tp.clock,
                tp.timing, [this](const QString& link) {
                    // Recorded before the reply is given, so a link shows up in opened even when
                    // openAccepts is false.
                    opened << link;
                    return openAccepts;
                });
            _services->copy = [this](const QString& text) { copied = text; };
        }
        return *_services;
    }
    // A model that has started: discovery and the list are under way.
    std::unique_ptr<TavrinScreenModel> model() {
        auto m = std::make_unique<TavrinScreenModel>();
        m->setServices(&services());
        return m;
    }

    FakeService service;
    HouseholdNetwork net;
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
    QStringList opened;
    bool openAccepts = true;
    QString copied;

private:
    // Declared last and so destroyed first, while api, net and tp, which it was built from, are
    // still alive.
    std::unique_ptr<HouseholdServices> _services;
};

} // namespace mirvalo::test
