// The demo service's support desk: the FAQ in both languages, the support messages it received kept
// as a conversation with support's replies, and a page of this service that shows the conversation
// and switches "/api/web/support" between answering and failing. The page also stands in for the
// support bot that the support page's "Telegram" button opens.
#include "demo/demo_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace mirvalo {

namespace {

// One question with its answer in both languages. The pointers are to UTF-8 literals, which is why
// faqFor() converts with fromUtf8().
struct FaqText {
    const char* ru_q;
    const char* ru_a;
    const char* en_q;
    const char* en_a;
};

// The order here is the order of the reply. A new entry needs all four texts: one left out would
// be a null pointer and come out as an empty string.
const FaqText kFaq[] = {
    {"Что такое демо-режим?",
     "Клиент работает с локальным сервисом на этом компьютере: аккаунт, серверы и туннель здесь "
     "смоделированы.",
     "What is the demo mode?",
     "The client talks to a local service on this computer: the account, the servers and the tunnel are "
     "simulated here."},
    {"Куда уходит трафик в демо?",
     "Никуда: туннель смоделирован, и ни один запрос не выходит за пределы этого компьютера.",
     "Where does my traffic go in the demo?",
     "Nowhere: the tunnel is simulated and no request leaves this computer."},
    {"Как проверить, что VPN работает?",
     "Подключитесь и посмотрите на строку под кольцом: она называет страну выхода.\n\nЕсли трафик не идёт, "
     "приложение само:\n1. пробует другие точки входа;\n2. переключается на запасной транспорт;\n3. сообщает "
     "об ошибке и предлагает сменить страну.\n\nЕсли ничего не помогло — напишите нам здесь, приложив журнал "
     "диагностики.",
     "How do I check that the VPN works?",
     "Connect and look at the line under the ring: it names the exit country.\n\nIf no traffic passes, the "
     "app by itself:\n1. tries the other entry points;\n2. switches to the spare transport;\n3. reports the "
     "error and offers another country.\n\nIf nothing helps, write to us here and send the diagnostic log "
     "along."},
    {"Сколько устройств можно подключить?",
     "Столько, сколько разрешает тариф; список устройств — в Аккаунте.", "How many devices can I connect?",
     "As many as your plan allows; the list of devices is in Account."},
    {"Можно ли пользоваться в поездках?", "Да: подписка работает в любой стране, выберите ближайший сервер.",
     "Can I use it while travelling?",
     "Yes: the subscription works in every country; pick the nearest server."},
    {"Что делать, если банк не работает через VPN?",
     "Включите «Умную» маршрутизацию: российские сайты пойдут напрямую.",
     "My bank does not open through the VPN — what now?",
     "Turn on “Smart” routing: Russian sites then go direct."},
    {"Как отменить подписку?", "Подписка не продлевается сама: просто не продлевайте её.",
     "How do I cancel the subscription?", "It does not renew by itself: simply do not renew it."},
    {"Почему сообщение ушло не сразу?",
     "Без связи сообщение ждёт в очереди и уходит, как только приложение снова выходит в сеть.",
     "Why did my message not go at once?",
     "Without a connection it waits in the queue and goes out as soon as the app is online again."},
};

// Gives each entry as an object with "q" and "a" in one language, so the client never has to
// choose between texts itself.
QJsonArray faqFor(bool ru) {
    QJsonArray items;
    for (const FaqText& item : kFaq) {
        items.append(QJsonObject{{"q", QString::fromUtf8(ru ? item.ru_q : item.en_q)},
                                 {"a", QString::fromUtf8(ru ? item.ru_a : item.en_a)}});
    }
    return items;
}

// For values put into the page: a message's text, id and app version come from the request and
// could otherwise be read as markup.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

// Replaces the whole conversation, so it has to run before messages are taken in: a later call
// would drop those received. It leaves three messages from the user and two replies from support.
void DemoService::seedSupportChat() {
    // One moment for all entries keeps the gaps exact: the first reply comes 1800 s, half an hour,
    // after its question, and the second one 3600 s after its own.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The values of an entry are id, text, app version, time, times received and whether support
    // wrote it. Support's replies have no id or version. The second user message has a count of 2,
    // so the page has a repeated one to show from the start.
    supportChat = {
        {QStringLiteral("demo-7f3a"),
         QStringLiteral("Здравствуйте! В поезде не подключается, пишет «Нет соединения с сервером»."),
         QStringLiteral("1.0.0+119"), now.addDays(-3), 1, false},
        {{},
         QStringLiteral("Добрый день! Выберите сервер «Авто» — он сам найдёт точку входа, которая отвечает."),
         {},
         now.addDays(-3).addSecs(1800),
         1,
         true},
        {QStringLiteral("demo-91c2"), QStringLiteral("Спасибо, с «Авто» заработало."),
         QStringLiteral("1.0.0+119"), now.addDays(-2), 2, false},
        {QStringLiteral("demo-b814"), QStringLiteral("How do I move my subscription to a new laptop?"),
         QStringLiteral("1.0.0+119"), now.addDays(-1), 1, false},
        {{},
         QStringLiteral(
             "Sign in on the new laptop with the same e-mail: the subscription follows the account."),
         {},
         now.addDays(-1).addSecs(3600),
         1,
         true},
    };
}

// Support's replies are skipped, so an empty id can't find one of them. The pointer is into
// `supportChat` and holds until that list is changed, for example by the next message received;
// null means no such message.
const DemoService::SupportMessage* DemoService::supportMessage(const QString& id) const {
    for (const SupportMessage& m : supportChat) {
        if (!m.fromSupport && m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

// Compares the whole text exactly, spaces and case included. The same text sent under two keys
// gives two entries, while a repeat under one key gives one entry with a higher count. These are
// copies, so later messages don't affect them.
QList<DemoService::SupportMessage> DemoService::supportMessagesWith(const QString& text) const {
    QList<SupportMessage> found;
    for (const SupportMessage& m : supportChat) {
        if (!m.fromSupport && m.text == text) {
            found.append(m);
        }
    }
    return found;
}

// The order of the checks matters: the failure switch first, then the text, then the search for a
// repeat. A refused message thus leaves no trace, and its key still counts as new when the app
// tries again.
LocalReply DemoService::receiveSupport(const LocalRequest& request) {
    if (supportFailing) {
        return LocalReply::json(R"({"detail":"service_unavailable"})", 503);
    }
    // A body that is not a JSON object gives an empty object here, and so ends in the 422 below
    // like a missing text.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString text = body.value("text").toString();
    // Trimmed just for the test: the message is stored with its spaces and line breaks as sent.
    if (text.trimmed().isEmpty()) {
        return LocalReply::json(R"({"detail":"text_required"})", 422);
    }
    // A repeat under a key already seen is the same message once more, not a new one.
    const QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed().left(64);
    // The key was cut to 64 characters before it was stored too, so a longer one still finds its
    // message. Without a key nothing matches, and two equal messages become two entries.
    for (SupportMessage& m : supportChat) {
        if (!key.isEmpty() && !m.fromSupport && m.id == key) {
            // The repeat's body is not looked at any further: the text, version and time of the
            // first arrival stay.
            ++m.received;
            return LocalReply::json(
                QJsonDocument(QJsonObject{{"ok", true}, {"repeat", true}}).toJson(QJsonDocument::Compact));
        }
    }
    SupportMessage m;
    // Without a key the id comes from the length of the list, support's replies included: after
    // the five seeded entries the first such message becomes "demo-6".
    m.id = key.isEmpty() ? QStringLiteral("demo-%1").arg(supportChat.size() + 1) : key;
    m.text = text;
    m.appVersion = body.value("app_version").toString();
    m.at = QDateTime::currentDateTimeUtc();
    supportChat.append(m);
    return LocalReply::json(QJsonDocument(QJsonObject{{"ok", true}}).toJson(QJsonDocument::Compact));
}

// Built anew from the conversation and the switch at each request, so reloading the page shows
// what has arrived since.
LocalReply DemoService::supportChatPage() const {
    QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Mirvalo demo: support</title>"
        "<style>body{font-family:sans-serif;max-width:760px;margin:24px auto;padding:0 16px;color:#222}"
        ".m{border:1px solid #ccc;border-radius:10px;padding:10px 14px;margin:10px 0}"
        ".s{background:#f4efe0;margin-left:48px}.t{white-space:pre-wrap}.meta{color:#777;font-size:12px}"
        "</style></head><body><h1>Mirvalo demo: support</h1>");
    // The button sends the state to change to, not the present one: while messages are answered
    // its value is "1" and its label "Make them fail".
    html += QStringLiteral("<form method=\"post\" action=\"/support/chat/switch\"><p>Support messages "
                           "(<code>/api/web/support</code>) are <b>%1</b>. "
                           "<button name=\"failing\" value=\"%2\">%3</button></p></form>")
                .arg(supportFailing ? QStringLiteral("failing") : QStringLiteral("answered"),
                     supportFailing ? QStringLiteral("0") : QStringLiteral("1"),
                     supportFailing ? QStringLiteral("Answer them again") : QStringLiteral("Make them fail"));
    html += QStringLiteral("<p class=\"meta\">A message the app sends again under the same id counts as the "
                           "same message: \"received\" shows how often it came.</p>");
    // Shown in the order of the list, which is the order of arrival for new messages; nothing is
    // sorted by time.
    for (const SupportMessage& m : supportChat) {
        // All five values go in through one arg() call, so a "%1" typed in a message's text stays
        // as it is.
        html += QStringLiteral(
                    "<div class=\"m%1\"><div class=\"meta\">%2 · %3%4</div><div class=\"t\">%5</div></div>")
                    .arg(m.fromSupport ? QStringLiteral(" s") : QString(),
                         m.fromSupport ? QStringLiteral("Support") : QStringLiteral("You"),
                         escaped(m.at.toString(Qt::ISODate)),
                         m.fromSupport ? QString()
                                       : QStringLiteral(" · id %1 · app %2 · received %3×")
                                             .arg(escaped(m.id), escaped(m.appVersion))
                                             .arg(m.received),
                         escaped(m.text));
    }
    html += QStringLiteral("</body></html>");
    return LocalReply::html(html.toUtf8(), 200);
}

// The conversation is seeded before the routes are added, so the first request for the page
// already finds it filled.
void DemoService::addSupportRoutes() {
    seedSupportChat();
    route("GET", QStringLiteral("/api/content/faq"), [](const LocalRequest& request) {
        // Anything but exactly "ru", a missing `lang` included, gets the English texts.
        const bool ru = request.query.queryItemValue(QStringLiteral("lang")) == QLatin1String("ru");
        return LocalReply::json(QJsonDocument(faqFor(ru)).toJson(QJsonDocument::Compact));
    });
    route("POST", QStringLiteral("/api/web/support"),
          [this](const LocalRequest& request) { return receiveSupport(request); });
    server.route("GET", QStringLiteral("/support/chat"),
                 [this](const LocalRequest&) { return supportChatPage(); });
    server.route("POST", QStringLiteral("/support/chat/switch"), [this](const LocalRequest& request) {
        // The form arrives as "failing=1" or "failing=0", which reads like a query string. Any
        // other body, an empty one too, switches back to answering.
        supportFailing =
            QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("failing")) ==
            QLatin1String("1");
        // A 303 makes the browser fetch the conversation with GET, so reloading it doesn't send
        // the form again. The link in the body serves a client that doesn't follow redirects.
        LocalReply reply =
            LocalReply::html("<html><body><a href=\"/support/chat\">Back</a></body></html>", 303);
        reply.headers.append({QByteArrayLiteral("Location"), QByteArrayLiteral("/support/chat")});
        return reply;
    });
}

} // namespace mirvalo
