/*
 * Puts an AccountScreenModel to work inside one object that also owns everything the model talks
 * to. A test scripts answers on `service` and state on `shell`, then calls start() or started(),
 * which hands the model `services` and `shell`. Account data reaches the model from the shell,
 * whose setters store a value and then emit its signal, while the lists come over `api` from the
 * local service. Lifetimes rest on the order of the members: later ones borrow references to
 * earlier ones, and the model, declared last, is destroyed first.
 */
#pragma once

// The account screen's models over a fake shell and the fake service on 127.0.0.1, with fakes behind
// every seam (clock, clipboard, link opener, settings).

#include "api/mirvalo_api.h"
#include "app/open_link.h"
#include "auth/device_id.h"
#include "auth/device_notice.h"
#include "auth/session_store.h"
#include "i18n/lang_controller.h"
#include "parental/parental_controller.h"
#include "platform/clipboard.h"
#include "support/fake_service.h"
#include "support/test_platform.h"
#include "ui/screens/account_screen_model.h"
#include "ui/screens/account_services.h"
#include "ui/screens/account_shell.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

namespace mirvalo::test {

// Records the links it is asked to open.
class LinkRecorder final : public LinkOpener {
public:
    bool launch(const QUrl& url) override {
        // Recorded before the answer is given, so a launch that is refused with `accept` false
        // still shows up in `opened`.
        opened << url.toString();
        return accept;
    }
    QStringList opened;
    bool accept = true;
};

// The shell as the account screen sees it, scripted by the test.
class FakeAccountShell final : public AccountShell {
public:
    const std::optional<Account>& account() const override { return _account; }
    bool loading() const override { return _loading; }
    std::optional<QString> loadError() const override { return _error; }
    ServerItem server() const override { return _server; }
    QCoro::Task<void> reload() override {
        // Counted before the sleep, so a test can see that a reload has begun while it is still
        // running. With `reloadTakes` at zero nothing suspends and the task is complete when the
        // call returns.
        ++reloads;
        if (reloadTakes.count() > 0) {
            co_await QCoro::sleepFor(reloadTakes);
        }
    }
    void renew() override { ++renews; }
    void attachTelegram() override { ++attaches; }
    void logout() override { ++logouts; }
    void showNotice(const QString& text) override { notices << text; }
    void showNotice(const QString& text, Ms) override { notices << text; }

    void setAccount(const QJsonObject& json) {
        // Stored before the signal, so that a slot calling account() reads the new value. The
        // signal goes out even when the same account is set again.
        _account = Account::fromJson(json);
        Q_EMIT accountChanged();
    }
    void clearAccount() {
        _account.reset();
        Q_EMIT accountChanged();
    }
    void setLoading(bool loading) {
        _loading = loading;
        Q_EMIT loadingChanged();
    }
    void setError(std::optional<QString> error) {
        _error = std::move(error);
        Q_EMIT loadErrorChanged();
    }
    void setServer(ServerItem server) {
        _server = std::move(server);
        Q_EMIT serverChanged();
    }

    int reloads = 0;
    int renews = 0;
    int attaches = 0;
    int logouts = 0;
    Ms reloadTakes{0};
    QStringList notices;

private:
    std::optional<Account> _account;
    bool _loading = false;
    std::optional<QString> _error;
    ServerItem _server;
};

// Start with Windows as the task scheduler would answer: each change takes `takes` and may fail.
class FakeAutostart {
public:
    QCoro::Task<bool> isEnabled() { co_return enabled; }
    QCoro::Task<bool> change(bool on) {
        ++changes;
        if (takes.count() > 0) {
            // Tracks the coroutines suspended right now. ~AccountWorld() waits for this to return
            // to zero, so the two lines around the sleep have to stay paired.
            ++sleeping;
            co_await QCoro::sleepFor(takes);
            --sleeping;
        }
        // A failure comes after the delay and leaves `enabled` as it was, though the attempt has
        // been counted in `changes`.
        if (fail) {
            co_return false;
        }
        enabled = on;
        co_return true;
    }
    // The three callbacks capture `this`, so they must not be called once this object is gone.
    AutostartCalls calls() {
        return {[this] { return isEnabled(); }, [this] { return change(true); },
                [this] { return change(false); }};
    }

    bool enabled = false;
    bool fail = false;
    int changes = 0;
    int sleeping = 0;
    Ms takes{0};
};

// Members are initialised in the order they are declared, not in that of the constructor's list.
// `ownLang` therefore stands before `lang`, which may refer to it, and `services` comes after
// everything it is given by reference.
struct AccountWorld {
    // `language`: the controller the language card changes (the screenshots' own); else one here.
    explicit AccountWorld(LangController* language = nullptr)
        // A controller of its own publishes its language on creation: only when none is given.
        : ownLang(language != nullptr ? nullptr : std::make_unique<LangController>(tp.platform()))
        , lang(language != nullptr ? *language : *ownLang)
        , services(AccountServices::Deps{api,
                                         notice,
                                         parental,
                                         tp.settings,
                                         tp.clock,
                                         tp.timing,
                                         opener,
                                         clipboard,
                                         lang,
                                         {},
                                         [this](int mode) { closeModes << mode; }}) {
        if (ownLang) {
            lang.setLangName(QStringLiteral("en"));
        }
        tp.endpoints = service.endpoints();
        tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok"));
        // The default account runs out on 2026-04-01 at 12:00 UTC, exactly 22 days after this
        // moment. Tests that name dates rely on the pair.
        tp.clock.set(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    }

    // A change of Start with Windows still sleeping resumes into this world: it ends first.
    ~AccountWorld() {
        // Waiting here spins the event loop, which lets the sleeping timers fire and the
        // coroutines finish while `autostart` still exists. The destructor body runs before any
        // member is destroyed.
        if (!QTest::qWaitFor([this] { return autostart.sleeping == 0; }, 10000)) {
            qWarning("a change of Start with Windows did not end");
        }
    }

    static QJsonObject accountJson(QJsonObject extra = {}) {
        QJsonObject a{{"id", 77},
                      {"name", "Vera"},
                      {"uuid", "5d0c6a1e-7b2f-4c61-9a8e-0de3b7a4c0ff"},
                      {"email", "vera@example.org"},
                      {"enabled", true},
                      {"plan", "standard"},
                      {"expires_at", "2026-04-01T12:00:00Z"},
                      {"device_limit", 3},
                      {"device_slots", 3},
                      {"telegram_id", 5}};
        // A shallow merge: a key in `extra` replaces the whole default value or is added, and a
        // null stays in the object as a null. With {"telegram_id", null} the account has the key
        // but no number.
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            a[it.key()] = it.value();
        }
        return a;
    }

    // Sessions and devices answer; the account is on show.
    void serveDefaults(int others = 2) {
        QJsonArray items;
        // The bound is inclusive because the current session comes on top of `others`: 2 gives ids
        // 1, 2 and 3, with id 1 the current one.
        for (int i = 0; i <= others; ++i) {
            items.append(QJsonObject{{"id", i + 1}, {"current", i == 0}});
        }
        service.json("GET", QStringLiteral("/api/web/sessions"), QJsonObject{{"items", items}});
        service.json(
            "GET", QStringLiteral("/api/web/devices"),
            QJsonObject{
                {"slots", 3},
                {"unlimited", false},
                {"items",
                 QJsonArray{
                     QJsonObject{{"id", 1}, {"device_id", deviceId.get()}, {"platform", "windows"}},
                     QJsonObject{
                         {"id", 2}, {"device_id", "phone"}, {"platform", "android"}, {"name", "Pixel"}}}}});
        shell.setAccount(accountJson());
    }

    AccountScreenModel& start() {
        // A second start() destroys the former model here, so references returned earlier must not
        // be used afterwards.
        model = std::make_unique<AccountScreenModel>();
        model->setLang(QStringLiteral("en"));
        model->setServices(&services);
        model->setShellFace(&shell);
        return *model;
    }
    AccountScreenModel& started() {
        start();
        // A timeout is only warned about and the model is returned all the same; the test's own
        // checks then have to fail.
        if (!QTest::qWaitFor([this] { return model->devicesLoaded() && model->sessionsLoaded(); }, 10000)) {
            qWarning("the account screen did not load its lists");
        }
        return *model;
    }
    // Parental control on this installation.
    void controlled() {
        parental.applyServer(QJsonObject{
            {"ok", true},
            {"enabled", true},
            {"block_hosts", QJsonArray{"a.example", "b.example", "c.example"}},
            {"schedule", QJsonObject{{"weekdays", QJsonObject{{"from", "07:30"}, {"to", "21:00"}}}}}});
    }

    FakeService service;
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
    ParentalController parental{tp.settings, tp.clock, tp.timing};
    DeviceNotice notice{deviceId, tp.timing};
    LinkRecorder opener;
    MemoryClipboard clipboard;
    std::unique_ptr<LangController> ownLang;
    LangController& lang;
    QList<int> closeModes;
    // Start with Windows, when a test wires it: `services.d.autostart = autostart.calls()`.
    FakeAutostart autostart;
    AccountServices services;
    FakeAccountShell shell;
    std::unique_ptr<AccountScreenModel> model;
};

} // namespace mirvalo::test
