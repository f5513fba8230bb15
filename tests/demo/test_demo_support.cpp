// The demo service's support desk: its FAQ, the conversation with each message received once under
// its key, the switch that makes support fail, and the page that shows it all as plain text.
#include "api/mirvalo_api.h"
#include "auth/device_id.h"
#include "auth/session_store.h"
#include "content/support_queue.h"
#include "demo/demo_world.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Runs the client's support calls against a demo service in the same process and checks both ends.
// A test starts a DemoWorld, builds a Client on its endpoints and sends through c.api or c.queue.
// It then looks into world.service directly or reads the chat page with fetch, as a browser would.
// In Client, tp must stay the first member, because those after it are built from its fields and
// api from three of those in turn.
struct Client {
    explicit Client(const ServiceEndpoints& endpoints) { tp.endpoints = endpoints; }
    TestPlatform tp;
    ApiDirectory directory{tp.endpoints, tp.clock, tp.timing};
    SessionStore session{tp.secrets, tp.settings};
    DeviceId deviceId{tp.settings};
    MirvaloApi api{directory, session, deviceId};
    SupportQueue queue{tp.settings, tp.clock};
};

// A null form means GET and anything else means POST, so an empty but non-null form still posts.
// waitFor runs an event loop until the reply is there, which lets a server in this same thread
// answer.
HttpResult fetch(const QUrl& url, const QByteArray& form = {}) {
    QNetworkAccessManager http;
    HttpRequest request{form.isNull() ? QByteArray("GET") : QByteArray("POST"), url, {}, {}, {}};
    if (!form.isNull()) {
        request.body = form;
        request.contentType = "application/x-www-form-urlencoded";
    }
    return QCoro::waitFor(performRequest(&http, request, {}, {}));
}

} // namespace

class TestDemoSupport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void faqInBothLanguages() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        for (const char* lang : {"ru", "en"}) {
            const QList<FaqItem> faq = QCoro::waitFor(c.api.faq(QString::fromLatin1(lang)));
            QCOMPARE(faq.size(), qsizetype(8));
            // Three line breaks make an answer of four lines, so this fails if breaks are lost on
            // the way to the client.
            QVERIFY(
                std::any_of(faq.cbegin(), faq.cend(), [](const FaqItem& i) { return i.a.count('\n') >= 3; }));
        }
        QCOMPARE(QCoro::waitFor(c.api.faq(QStringLiteral("ru"))).first().q,
                 QStringLiteral("Что такое демо-режим?"));
    }

    // A message that goes again under the same key (its delivery was not recorded) is one message
    // that came twice.
    void eachMessageOnceUnderItsKey() {
        DemoWorld world;
        QVERIFY(world.start());
        const qsizetype seeded = world.service.supportChat.size();
        QVERIFY(seeded >= 3);
        Client c(world.endpoints());
        c.queue.enqueue(QStringLiteral("Ring stays grey"), QStringLiteral("1.0.0+119"));
        const QString id = c.queue.entries().first().id;
        // While writes fail, the flush still delivers and counts 1, but the entry stays queued.
        // The second flush sends the same id again, so received reaches 2 while the chat grows by
        // one message only.
        c.tp.settings.failWrites = true;
        QCOMPARE(QCoro::waitFor(c.queue.flush(c.api)), 1);
        c.tp.settings.failWrites = false;
        QCOMPARE(QCoro::waitFor(c.queue.flush(c.api)), 1);
        QCOMPARE(world.service.supportMessagesWith(QStringLiteral("Ring stays grey")).size(), qsizetype(1));
        // QVERIFY leaves the test when the pointer is null, before the next lines dereference it.
        QVERIFY(world.service.supportMessage(id));
        QCOMPARE(world.service.supportMessage(id)->received, 2);
        QCOMPARE(world.service.supportMessage(id)->appVersion, QStringLiteral("1.0.0+119"));
        QCOMPARE(world.service.supportChat.size(), seeded + 1);
    }

    void theSwitchMakesSupportFail() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        const QUrl page(world.service.supportChatPageLink());
        QCOMPARE(world.endpoints().supportBotLink, page.toString());
        QVERIFY(QString::fromUtf8(fetch(page).body()).contains(QStringLiteral("answered")));

        // The switch leads back to the page, which says so.
        const HttpResult switched = fetch(QUrl(world.service.origin() + "/support/chat/switch"), "failing=1");
        QCOMPARE(switched.status(), 200);
        QVERIFY(QString::fromUtf8(switched.body()).contains(QStringLiteral("<b>failing</b>")));
        QVERIFY(world.service.supportFailing);
        QVERIFY(!QCoro::waitFor(c.api.submitSupportTicket(QStringLiteral("lost?"), std::nullopt)));
        // A refused ticket must leave no trace in the conversation, or the client's failure and
        // the service's record would disagree.
        QVERIFY(world.service.supportMessagesWith(QStringLiteral("lost?")).isEmpty());

        fetch(QUrl(world.service.origin() + "/support/chat/switch"), "failing=0");
        QVERIFY(!world.service.supportFailing);
        QVERIFY(QCoro::waitFor(c.api.submitSupportTicket(QStringLiteral("found"), std::nullopt)));
    }

    void thePageShowsMessagesAsPlainText() {
        DemoWorld world;
        QVERIFY(world.start());
        Client c(world.endpoints());
        QVERIFY(QCoro::waitFor(
            c.api.submitSupportTicket(QStringLiteral("<img src=x onerror=alert(1)> & more"), std::nullopt)));
        const QString html = QString::fromUtf8(fetch(QUrl(world.service.supportChatPageLink())).body());
        // The ampersand has to be escaped before the angle brackets: done last, it would turn &lt;
        // into &amp;lt; and this text would not be found.
        QVERIFY(html.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt; &amp; more")));
        QVERIFY(!html.contains(QStringLiteral("<img")));
        QVERIFY(html.contains(QStringLiteral("received 2×")));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
MIRVALO_TEST_GUILESS_MAIN(TestDemoSupport)
#include "test_demo_support.moc"
