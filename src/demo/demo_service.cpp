#include "demo/demo_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace mirvalo {

namespace {

const std::array<QString, 3> kPrefixes{QStringLiteral("/vpnapi"), QStringLiteral("/wx-data"),
                                       QStringLiteral("/q-feed")};

LocalReply ok(const QJsonObject& body) {
    return LocalReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

LocalReply ok(const QJsonArray& body) {
    return LocalReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QJsonObject serverEntry(int id, const char* code, const char* country, const char* flag, const char* region) {
    return {{"id", id}, {"name", code}, {"country", country}, {"emoji", flag}, {"region", region}};
}

QJsonObject requestJson(const LocalRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

LocalReply refusal(const char* detail, int status) {
    return LocalReply::json(QJsonDocument(QJsonObject{{"detail", detail}}).toJson(QJsonDocument::Compact),
                            status);
}

QString normalEmail(const QJsonObject& body) {
    return body.value("email").toString().trimmed().toLower();
}

bool plausibleEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 &&
           !email.contains(QLatin1Char(' '));
}

// Registered accounts count up from here; the demo account is 1001.
constexpr int kFirstRegisteredId = 2001;
// An unconfirmed trial runs for three hours, a confirmed one for fourteen days.
constexpr qint64 kPendingTrialSecs = 3 * 3600;
constexpr qint64 kTrialDays = 14;

} // namespace

DemoService::DemoService() {
    // The demo runs for hours: keep only the latest requests.
    server.setRecordLimit(500);
    addRoutes();
    addSupportRoutes();
}

bool DemoService::listen(quint16 port) {
    return server.listen(port);
}

QString DemoService::paymentPage(const QString& plan) const {
    return origin() + QStringLiteral("/pay/") + plan;
}

void DemoService::route(const QByteArray& method, const QString& path, LocalHttpServer::Handler handler) {
    for (const QString& prefix : kPrefixes) {
        server.route(method, prefix + path, handler);
    }
}

bool DemoService::signedIn(const LocalRequest& request) const {
    return tokens.contains(QString::fromUtf8(request.header("X-Session-Token")));
}

QString DemoService::newToken() {
    const QString token = QStringLiteral("demo-session-%1").arg(++_tokenCount);
    tokens.insert(token);
    return token;
}

const DemoService::Registration* DemoService::registrationOf(const LocalRequest& request) const {
    const auto session = _registeredSessions.constFind(QString::fromUtf8(request.header("X-Session-Token")));
    if (session == _registeredSessions.cend()) {
        return nullptr;
    }
    const auto found = _registrations.constFind(*session);
    return found == _registrations.cend() ? nullptr : &*found;
}

QString DemoService::activationLink(const QString& email) const {
    const auto found = _registrations.constFind(email.trimmed().toLower());
    if (found == _registrations.cend()) {
        return {};
    }
    return origin() + QStringLiteral("/telegram/activate?start=") + found->nonce;
}

QJsonObject DemoService::registeredAccount(const Registration& registration) const {
    QJsonObject a = account();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    a["id"] = registration.id;
    a["name"] = registration.name;
    a["uuid"] = registration.uuid;
    a["email"] = registration.email;
    a["is_trial"] = true;
    a["trial_pending"] = !registration.confirmed;
    a["expires_at"] = (registration.confirmed ? now.addDays(kTrialDays) : now.addSecs(kPendingTrialSecs))
                          .toString(Qt::ISODate);
    a.remove("tg_username");
    if (registration.confirmed) {
        a["telegram_id"] = 700200000 + registration.id;
    } else {
        a.remove("telegram_id");
    }
    return a;
}

LocalReply DemoService::registerAccount(const LocalRequest& request) {
    const QJsonObject body = requestJson(request);
    const QString email = normalEmail(body);
    const QString name = body.value("name").toString().trimmed();
    const QString password = body.value("password").toString();
    if (name.isEmpty()) {
        return refusal("name_required", 422);
    }
    if (!plausibleEmail(email)) {
        return refusal("invalid_email", 422);
    }
    if (password.size() < 8) {
        return refusal("password_too_short", 422);
    }
    if (email == kEmail.toLower() || _registrations.contains(email)) {
        return refusal("email_exists", 409);
    }
    Registration r;
    r.id = kFirstRegisteredId + int(_registrations.size());
    r.name = name;
    r.email = email;
    r.password = password;
    r.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.nonce = QUuid::createUuid().toString(QUuid::Id128);
    _registrations.insert(email, r);
    const QString token = newToken();
    _registeredSessions.insert(token, email);
    return ok(QJsonObject{{"token", token}, {"activated", false}, {"activate_link", activationLink(email)}});
}

void DemoService::addRegistrationRoutes() {
    route("POST", QStringLiteral("/api/web/auth/register"),
          [this](const LocalRequest& request) { return registerAccount(request); });
    route("POST", QStringLiteral("/api/web/resend-activation"), guarded([this](const LocalRequest& request) {
              const Registration* r = registrationOf(request);
              // Nothing to confirm for the demo account or a confirmed one.
              return r != nullptr && !r->confirmed
                         ? ok(QJsonObject{{"activate_link", activationLink(r->email)}})
                         : ok(QJsonObject{});
          }));
    // Stands in for the bot's Start button: opening the link confirms the registration.
    server.route("GET", QStringLiteral("/telegram/activate"), [this](const LocalRequest& request) {
        const QString nonce = request.query.queryItemValue(QStringLiteral("start"));
        for (Registration& r : _registrations) {
            if (!nonce.isEmpty() && r.nonce == nonce) {
                r.confirmed = true;
                return LocalReply::html("<html><body><h1>Mirvalo demo</h1><p>Registration confirmed: go back "
                                        "to the app.</p></body></html>",
                                        200);
            }
        }
        return LocalReply::html("<html><body><h1>Mirvalo demo</h1><p>This link confirms nothing.</p>"
                                "</body></html>",
                                404);
    });
}

LocalHttpServer::Handler DemoService::guarded(LocalHttpServer::Handler handler) const {
    return [this, handler = std::move(handler)](const LocalRequest& request) {
        if (!signedIn(request)) {
            return LocalReply::json(R"({"detail":"not_authenticated"})", 401);
        }
        return handler(request);
    };
}

QJsonObject DemoService::account() const {
    const QString expires = QDateTime::currentDateTimeUtc().addDays(23).toString(Qt::ISODate);
    QJsonObject a{
        {"id", 1001},
        {"name", "Demo"},
        {"uuid", kUuid},
        {"email", kEmail},
        {"enabled", true},
        {"is_trial", false},
        {"trial_pending", false},
        {"expires_at", expires},
        {"plan", "standard"},
        {"device_limit", 3},
        {"device_slots", 3},
        {"speed_limit", 0},
        {"tavrin_slots", 1},
        {"tavrin_buy_url", paymentPage(QStringLiteral("tavrin"))},
        {"servers",
         QJsonArray{
             serverEntry(0, "auto", "Auto", "⚡", ""), serverEntry(4, "ru3", "Access to Russia", "🌍", "ru"),
             serverEntry(1, "de", "Germany", "🇩🇪", "eu"), serverEntry(2, "nl", "Netherlands", "🇳🇱", "eu"),
             serverEntry(3, "at", "Austria", "🇦🇹", "eu"), serverEntry(6, "fi", "Finland", "🇫🇮", "eu")}},
        {"servers_locked", QJsonArray{serverEntry(8, "us", "United States", "🇺🇸", "us"),
                                      serverEntry(9, "jp", "Japan", "🇯🇵", "asia")}},
    };
    if (telegramLinked) {
        a["telegram_id"] = 700100200;
        a["tg_username"] = "mirvalo_demo";
    }
    return a;
}

QByteArray DemoService::configuration(const QString& entryHost) {
    const QJsonObject config{
        {"log", QJsonObject{{"loglevel", "warning"}}},
        {"outbounds",
         QJsonArray{QJsonObject{{"tag", "proxy"},
                                {"protocol", "vless"},
                                {"settings",
                                 QJsonObject{{"vnext",
                                              QJsonArray{QJsonObject{
                                                  {"address", entryHost},
                                                  {"port", 443},
                                                  {"users", QJsonArray{QJsonObject{
                                                                {"id", kUuid}, {"encryption", "none"}}}}}}}}},
                                {"streamSettings", QJsonObject{{"network", "tcp"}, {"security", "reality"}}}},
                    QJsonObject{{"tag", "direct"}, {"protocol", "freedom"}},
                    QJsonObject{{"tag", "block"}, {"protocol", "blackhole"}}}},
        {"inbounds", QJsonArray{QJsonObject{
                         {"tag", "socks"}, {"listen", "127.0.0.1"}, {"port", 10808}, {"protocol", "socks"}}}},
        {"routing", QJsonObject{{"rules", QJsonArray{}}}},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

void DemoService::addRoutes() {
    route("POST", QStringLiteral("/api/web/auth/email"), [this](const LocalRequest& request) {
        const QJsonObject body = requestJson(request);
        const QString email = normalEmail(body);
        const QString password = body.value("password").toString();
        if (email == kEmail.toLower() && password == kPassword) {
            return ok(QJsonObject{{"token", newToken()}});
        }
        const auto registered = _registrations.constFind(email);
        if (registered != _registrations.cend() && registered->password == password) {
            const QString token = newToken();
            _registeredSessions.insert(token, email);
            return ok(QJsonObject{{"token", token}});
        }
        return refusal("invalid_credentials", 401);
    });
    addRegistrationRoutes();
    route("GET", QStringLiteral("/api/web/me"), guarded([this](const LocalRequest& request) {
              const Registration* r = registrationOf(request);
              return ok(r != nullptr ? registeredAccount(*r) : account());
          }));
    route("GET", QStringLiteral("/servers"),
          [this](const LocalRequest&) { return ok(account().value("servers").toArray()); });
    // The engine asks for its configuration by the account's UUID, without the session header.
    route("GET", QStringLiteral("/api/conf/xray"),
          [](const LocalRequest&) { return LocalReply::text(configuration(QStringLiteral("localhost"))); });
    route("GET", QStringLiteral("/api/entries"), [](const LocalRequest&) {
        return ok(
            QJsonObject{{"entries", QJsonArray{QJsonObject{{"ip", "127.0.0.1"}, {"label", "Loop-1"}},
                                               QJsonObject{{"ip", "127.0.0.2"}, {"label", "Loop-2"}}}}});
    });
    route("POST", QStringLiteral("/probe/client-verdict"), [](const LocalRequest&) {
        return ok(QJsonObject{{"ok", true}});
    });

    route("GET", QStringLiteral("/api/web/devices"), guarded([](const LocalRequest& request) {
              const QString me = QString::fromUtf8(request.header("X-Device-Id"));
              return ok(
                  QJsonObject{{"slots", 3},
                              {"unlimited", false},
                              {"items", QJsonArray{QJsonObject{{"id", 1},
                                                               {"device_id", me},
                                                               {"platform", "windows"},
                                                               {"name", "This computer"}},
                                                   QJsonObject{{"id", 2},
                                                               {"device_id", "demo-phone"},
                                                               {"platform", "android"},
                                                               {"name", "Pixel"},
                                                               {"last_seen", "2026-01-10T08:00:00Z"}}}}});
          }));
    route("POST", QStringLiteral("/api/web/devices/ack"), [](const LocalRequest&) {
        return ok(QJsonObject{{"ok", true}});
    });
    route("GET", QStringLiteral("/api/web/sessions"), guarded([](const LocalRequest&) {
              return ok(QJsonObject{{"others", 1}, {"total", 2}});
          }));
    route("GET", QStringLiteral("/api/web/referral-stats"), guarded([this](const LocalRequest&) {
              return ok(QJsonObject{{"total", 2},
                                    {"active", 1},
                                    {"bonus_days", 7},
                                    {"code", "DEMO7"},
                                    {"referral_link", origin() + QStringLiteral("/r/DEMO7")},
                                    {"can_apply", false}});
          }));
    route("POST", QStringLiteral("/api/web/referral/apply"), guarded([](const LocalRequest&) {
              return ok(QJsonObject{{"ok", false}, {"reason", "already_invited"}});
          }));

    route("POST", QStringLiteral("/api/web/auth/attach-telegram/start"), guarded([this](const LocalRequest&) {
              _linkPolls = 0;
              return ok(QJsonObject{{"deep_link", origin() + QStringLiteral("/telegram/link?nonce=demo")},
                                    {"nonce", "demo"}});
          }));
    route("POST", QStringLiteral("/api/web/auth/attach-telegram/poll"), guarded([this](const LocalRequest&) {
              if (++_linkPolls <= kPendingLinkPolls) {
                  return ok(QJsonObject{{"status", "pending"}});
              }
              telegramLinked = true;
              return ok(QJsonObject{{"status", "ok"}});
          }));
    route("POST", QStringLiteral("/api/web/detach-telegram"), guarded([this](const LocalRequest&) {
              telegramLinked = false;
              return ok(QJsonObject{{"ok", true}});
          }));

    addParentalRoutes();

    route("GET", QStringLiteral("/tavrin/devices"), guarded([](const LocalRequest&) {
              return ok(QJsonObject{{"devices", QJsonArray{QJsonObject{{"device_id", "tv-77"},
                                                                       {"label", "Living room"},
                                                                       {"online", true},
                                                                       {"last_seen", "2026-01-10T08:00:00Z"},
                                                                       {"exit_ip", "203.0.113.99"}}}}});
          }));
    route("POST", QStringLiteral("/device/generate-code"), guarded([](const LocalRequest&) {
              return ok(QJsonObject{{"code", "482913"}, {"ttl", 600}});
          }));

    route("POST", QStringLiteral("/api/web/diag"), [](const LocalRequest&) {
        return ok(QJsonObject{{"ok", true}});
    });
    route("GET", QStringLiteral("/dl/latest"), [this](const LocalRequest&) {
        return ok(QJsonArray{QJsonObject{{"tag_name", "v0.0.1"},
                                         {"prerelease", false},
                                         {"html_url", origin() + QStringLiteral("/releases/latest")},
                                         {"assets", QJsonArray{}}}});
    });

    server.route("GET", QStringLiteral("/telegram/link"), [](const LocalRequest&) {
        return LocalReply::html("<html><body><h1>Mirvalo demo</h1><p>Telegram linked: go back to the app.</p>"
                                "</body></html>",
                                200);
    });
    for (const char* plan : {"basic", "standard", "family", "tavrin"}) {
        server.route("GET", QStringLiteral("/pay/") + QLatin1String(plan), [plan](const LocalRequest&) {
            return LocalReply::html(
                QStringLiteral("<html><body><h1>Mirvalo demo</h1><p>Payment page of the "
                               "plan \"%1\". Nothing is charged in the demo.</p></body></html>")
                    .arg(QLatin1String(plan))
                    .toUtf8(),
                200);
        });
    }
}

} // namespace mirvalo
