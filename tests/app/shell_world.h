/*
 * Assembles a complete main shell for one test out of real controllers and fake edges. Requests
 * end at the fake service, while tunnel calls and opened links end in recorders that the test
 * reads afterwards. start() wires the members into a new shell and initialises it, and started()
 * also waits for the first load, so answers, settings and timings that matter at startup must be
 * set before either call.
 */
#pragma once

#include "api/mirvalo_api.h"
#include "app/main_shell.h"
#include "app/open_link.h"
#include "app/shell_process.h"
#include "auth/device_id.h"
#include "auth/device_notice.h"
#include "auth/ref_invite.h"
#include "auth/session_store.h"
#include "fake_vpn.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "support/fake_service.h"
#include "support/test_platform.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace mirvalo::test {

// Records the links it is asked to open; can refuse or fail.
class RecordingOpener final : public LinkOpener {
public:
    bool launch(const QUrl& url) override {
        // A throwing launch records nothing, while a refused one (accept is false) is still listed
        // in opened.
        if (fail) {
            throw std::runtime_error("no handler");
        }
        opened << url.toString();
        return accept;
    }
    QStringList opened;
    bool accept = true;
    bool fail = false;
};

// The shell with everything it talks to: the service on 127.0.0.1, a recording tunnel and fakes
// behind the seams. A test sets the service up, then calls start().
struct ShellWorld {
    ShellWorld() {
        tp.endpoints = service.endpoints();
        // The stored token and the parental answer are in place for each test, which then only has
        // to add its own account answer.
        tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok"));
        service.json("GET", QStringLiteral("/api/web/parental/self"), QJsonObject{{"ok", false}});
    }

    static QJsonArray serverList(std::initializer_list<int> ids) {
        static const QHash<int, QJsonObject> known{
            {0, {{"id", 0}, {"name", "auto"}, {"country", "Auto"}}},
            {1, {{"id", 1}, {"name", "de"}, {"country", "Germany"}}},
            {2, {{"id", 2}, {"name", "nl"}, {"country", "Netherlands"}}},
            {3, {{"id", 3}, {"name", "at"}, {"country", "Austria"}}},
            {4, {{"id", 4}, {"name", "ru3"}, {"country", "Access to Russia"}}},
            {7, {{"id", 7}, {"name", "fi"}, {"country", "Finland"}}},
        };
        QJsonArray list;
        for (const int id : ids) {
            // Entries keep the order of ids; an id outside the table adds an empty object.
            list.append(known.value(id));
        }
        return list;
    }
    static QJsonObject accountJson(QJsonObject extra = {}) {
        QJsonObject a{{"id", 1},          {"name", "Demo"},     {"uuid", "u-1"},
                      {"email", "a@b.c"}, {"plan", "standard"}, {"servers", serverList({0, 4, 1, 2, 3, 7})}};
        // Replaces whole top-level keys: an extra "servers" takes the place of the default list
        // and is not merged with it.
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            a[it.key()] = it.value();
        }
        return a;
    }
    void account(QJsonObject extra = {}) {
        service.json("GET", QStringLiteral("/api/web/me"), accountJson(std::move(extra)));
    }
    void meFails() { service.json("GET", QStringLiteral("/api/web/me"), QJsonObject{{"detail", "x"}}, 503); }

    MainShell& start() {
        // The new shell is built before the old one is released, so a test that wants a second
        // shell resets the pointer first.
        shell = std::make_unique<MainShell>(
            MainShell::Deps{tp.platform(), api, vpn, routing, parental, notice, refInvite, opener, process,
                            PaymentLinks{}, [this] { ++logouts; }, nullptr, updates, clipboard});
        shell->initState();
        return *shell;
    }
    MainShell& started() {
        start();
        // Running out of time only warns; the test goes on and its own checks report the failure.
        if (!QTest::qWaitFor([this] { return !shell->loading(); }, 15000)) {
            qWarning("the main shell did not finish loading");
        }
        return *shell;
    }

    // Order matters: members are built from the ones above them, and shell comes last so that it
    // is destroyed before what its Deps refer to.
    FakeService service;
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
    RoutingController routing{tp.settings};
    ParentalController parental{tp.settings, tp.clock, tp.timing};
    DeviceNotice notice{deviceId, tp.timing};
    RefInvite refInvite{tp.settings};
    RecordingOpener opener;
    // Outlives a single shell, so two shells in one world share what is kept per process.
    ShellProcess process;
    FakeVpn vpn;
    int logouts = 0;
    // The root's update prompt, when a test gives one.
    UpdatePrompt* updates = nullptr;
    // Where unopened links go, when a test gives one.
    Clipboard* clipboard = nullptr;
    std::unique_ptr<MainShell> shell;
};

} // namespace mirvalo::test
