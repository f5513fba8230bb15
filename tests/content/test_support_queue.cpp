// The support queue against the fake service and a settings store that can fail: order and bound,
// delivery with the idempotency key, what a corrupt value reads as, and the stop-and-restart cases
// in which nothing may be lost or arrive twice.
#include "api/api_fixture.h"
#include "content/support_queue.h"
#include "diag/diag_log.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kPath = QStringLiteral("/api/web/support");

// JSON written with single quotes, for legibility.
QByteArray json(const char* text) {
    return QByteArray(text).replace('\'', '"');
}

LocalReply okReply() {
    return LocalReply::json(json("{'ok':true}"));
}

// What the service received: the texts and their keys, in order.
struct Received {
    QStringList texts;
    QStringList keys;
};

Received received(const FakeService& service) {
    Received r;
    for (const LocalRequest& request : service.requests(kPath)) {
        r.texts << QJsonDocument::fromJson(request.body).object().value("text").toString();
        r.keys << QString::fromUtf8(request.header("Idempotency-Key"));
    }
    return r;
}

QStringList texts(const QList<SupportQueue::Entry>& entries) {
    QStringList out;
    for (const SupportQueue::Entry& e : entries) {
        out << e.text;
    }
    return out;
}

// The client's queue over the fixture's store, and the journal it reports to.
struct QueueWorld : ApiFixture {
    QueueWorld() {
        journal.enable();
        queue = std::make_unique<SupportQueue>(platform.settings, platform.clock, &journal);
    }
    // A new queue on the same store, as after a restart of the client.
    void restart() { queue = std::make_unique<SupportQueue>(platform.settings, platform.clock, &journal); }
    void accept() { service.json("POST", kPath, QJsonObject{{"ok", true}}); }
    void refuse() { service.json("POST", kPath, QJsonObject{{"detail", "bad"}}, 400); }
    void store(const QByteArray& raw) {
        platform.settings.setString(SupportQueue::kKey, QString::fromUtf8(raw));
    }
    int flush() { return run(queue->flush(*api)); }

    DiagLog journal{platform.platform()};
    std::unique_ptr<SupportQueue> queue;
};

} // namespace

class TestSupportQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enqueueKeepsTheTwentyNewestInOrder() {
        QueueWorld w;
        for (int i = 1; i <= 21; ++i) {
            w.platform.clock.advanceMs(1000);
            QVERIFY(w.queue->enqueue(QStringLiteral("m%1").arg(i), QStringLiteral("1.0.0")));
        }
        const QList<SupportQueue::Entry> entries = w.queue->entries();
        QCOMPARE(entries.size(), qsizetype(20));
        QCOMPARE(entries.first().text, QStringLiteral("m2"));
        QCOMPARE(entries.last().text, QStringLiteral("m21"));
        QCOMPARE(entries.last().ts, w.platform.clock.nowMs());
        QCOMPARE(entries.last().appVersion, std::optional<QString>(QStringLiteral("1.0.0")));
        // The stored form: the three keys of an entry plus its id.
        const QJsonObject first =
            QJsonDocument::fromJson(w.platform.settings.string(SupportQueue::kKey)->toUtf8())
                .array()[0]
                .toObject();
        const QStringList keys = first.keys();
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{"text", "app_version", "ts", "id"}));
    }

    void flushKeepsWhatWasRefused() {
        QueueWorld w;
        w.service.route("POST", kPath, [](const LocalRequest& request) {
            const bool second =
                QJsonDocument::fromJson(request.body).object().value("text") == QLatin1String("two");
            return second ? LocalReply::json(json("{'detail':'bad'}"), 400) : okReply();
        });
        for (const char* text : {"one", "two", "three"}) {
            w.queue->enqueue(QString::fromLatin1(text), std::nullopt);
        }
        QSignalSpy flushed(w.queue.get(), &SupportQueue::flushed);
        QCOMPARE(w.flush(), 2);
        QCOMPARE(texts(w.queue->entries()), QStringList{"two"});
        QCOMPARE(received(w.service).texts, (QStringList{"one", "two", "three"}));
        QCOMPARE(flushed.size(), qsizetype(1));
        QCOMPARE(flushed.first().first().toInt(), 2);
        // No version is sent as null.
        QVERIFY(w.service.lastJson(kPath).value("app_version").isNull());
    }

    void anEmptyTextGoesWithoutBeingSent() {
        QueueWorld w;
        w.accept();
        w.store(json("[{'text':'','ts':1},{'ts':2},{'text':'real','ts':3}]"));
        QCOMPARE(w.queue->pendingCount(), 3);
        QCOMPARE(w.flush(), 1);
        QCOMPARE(received(w.service).texts, QStringList{"real"});
        QCOMPARE(w.queue->pendingCount(), 0);
    }

    void eachMessageCarriesItsIdAsTheKey() {
        QueueWorld w;
        w.accept();
        w.queue->enqueue(QStringLiteral("a"), std::nullopt);
        w.queue->enqueue(QStringLiteral("b"), std::nullopt);
        const QList<SupportQueue::Entry> entries = w.queue->entries();
        QCOMPARE(w.flush(), 2);
        QCOMPARE(received(w.service).keys, (QStringList{entries[0].id, entries[1].id}));
        QVERIFY(!entries[0].id.isEmpty() && entries[0].id != entries[1].id);
    }

    // An entry written before ids existed gets one from its contents: the same at every read, so a
    // delivery that was not recorded goes again under the same key.
    void olderEntriesGetAStableId() {
        QueueWorld w;
        const QByteArray old = json("[{'text':'old one','app_version':'0.9.0','ts':1700000000000},"
                                    "{'text':'old two','app_version':null,'ts':1700000000001}]");
        w.store(old);
        const QList<SupportQueue::Entry> first = w.queue->entries();
        w.restart();
        const QList<SupportQueue::Entry> again = w.queue->entries();
        QCOMPARE(first.size(), qsizetype(2));
        QCOMPARE(first[0].id, again[0].id);
        QVERIFY(first[0].id != first[1].id);
        QCOMPARE(first[1].appVersion, std::nullopt);

        // Delivered, but the store refused to record it; after a restart it goes under the same key.
        w.accept();
        w.platform.settings.failWrites = true;
        QCOMPARE(w.flush(), 2);
        w.platform.settings.failWrites = false;
        w.restart();
        QCOMPARE(w.flush(), 2);
        const Received r = received(w.service);
        QCOMPARE(r.keys, (QStringList{first[0].id, first[1].id, first[0].id, first[1].id}));
        QCOMPARE(w.queue->pendingCount(), 0);
    }

    void corruptValueReadsAsAnEmptyQueue_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("not JSON") << QByteArray("{[ not json");
        QTest::newRow("an object") << json("{'text':'secret words'}");
        QTest::newRow("a number") << QByteArray("42");
        QTest::newRow("10 MB") << (json("[{'text':'") + QByteArray(10 * 1024 * 1024, 'x') + json("'}]"));
    }
    void corruptValueReadsAsAnEmptyQueue() {
        QFETCH(QByteArray, raw);
        QueueWorld w;
        w.accept();
        w.store(raw);
        QCOMPARE(w.queue->pendingCount(), 0);
        QCOMPARE(w.flush(), 0);
        QCOMPARE(w.service.count(kPath), 0);
        // Overwritten by the next message.
        QVERIFY(w.queue->enqueue(QStringLiteral("fresh"), std::nullopt));
        QCOMPARE(texts(w.queue->entries()), QStringList{"fresh"});
        // One journal line says so, without the stored text.
        const QStringList lines = w.journal.lines().filter(QStringLiteral("support queue"));
        QCOMPARE(lines.size(), qsizetype(1));
        QVERIFY(!lines.first().contains(QStringLiteral("secret")));
        QVERIFY(!lines.first().contains(QStringLiteral("xxxx")));
    }

    void unreadableEntriesAreDroppedAndTheRestGoes() {
        QueueWorld w;
        w.accept();
        w.store(json("[7,'secret words',{'text':12345},{'text':'kept','ts':'yesterday'},"
                     "{'text':'also kept','ts':5,'app_version':3}]"));
        const QList<SupportQueue::Entry> entries = w.queue->entries();
        QCOMPARE(entries.size(), qsizetype(5));
        QCOMPARE(entries[3].ts, qint64(0));
        QCOMPARE(entries[4].appVersion, std::nullopt);
        QCOMPARE(w.flush(), 2);
        QCOMPARE(received(w.service).texts, (QStringList{"kept", "also kept"}));
        QCOMPARE(w.queue->pendingCount(), 0);
        const QStringList lines = w.journal.lines().filter(QStringLiteral("support queue"));
        QCOMPARE(lines.size(), qsizetype(1));
        QVERIFY(!lines.first().contains(QStringLiteral("secret")));
        QVERIFY(!lines.first().contains(QStringLiteral("kept")));
    }

    // The message is in the store before it leaves and leaves the store once delivered: a client
    // stopped mid-send finds it at the next start and sends it under the same key.
    void aStopMidSendLosesNothing() {
        QueueWorld w;
        w.service.route("POST", kPath, FakeService::delayed(okReply(), 400));
        auto task = w.queue->send(*w.api, QStringLiteral("help"), QStringLiteral("1.0.0"));
        QTRY_COMPARE(w.service.count(kPath), 1);
        QCOMPARE(texts(w.queue->entries()), QStringList{"help"});
        const QString key = received(w.service).keys.first();
        QCOMPARE(key, w.queue->entries().first().id);

        // Stopped before the answer: the next run sends it again under the same key.
        w.queue.reset();
        w.restart();
        w.accept();
        QCOMPARE(w.flush(), 1);
        QCOMPARE(received(w.service).keys, (QStringList{key, key}));
        QCOMPARE(w.queue->pendingCount(), 0);
    }

    void sendOutcomes_data() {
        QTest::addColumn<bool>("serviceTakes");
        QTest::addColumn<bool>("storeWorks");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("pending");
        QTest::newRow("delivered") << true << true << true << true << 0;
        QTest::newRow("delivered, store refuses") << true << false << true << true << 0;
        QTest::newRow("refused: queued") << false << true << false << true << 1;
        QTest::newRow("refused, store refuses") << false << false << false << false << 0;
    }
    void sendOutcomes() {
        QFETCH(bool, serviceTakes);
        QFETCH(bool, storeWorks);
        QueueWorld w;
        serviceTakes ? w.accept() : w.refuse();
        w.platform.settings.failWrites = !storeWorks;
        const SupportQueue::Outcome outcome =
            w.run(w.queue->send(*w.api, QStringLiteral("help"), QStringLiteral("1.0.0")));
        QTEST(outcome.delivered, "delivered");
        QTEST(outcome.stored, "stored");
        QTEST(w.queue->pendingCount(), "pending");
    }

    // A full queue keeps all twenty when the new message goes through; when it does not, the
    // oldest makes room.
    void aFullQueueDropsOnlyWhenTheNewMessageStays() {
        QueueWorld w;
        for (int i = 1; i <= 20; ++i) {
            w.queue->enqueue(QStringLiteral("m%1").arg(i), std::nullopt);
        }
        w.accept();
        QVERIFY(w.run(w.queue->send(*w.api, QStringLiteral("new"), std::nullopt)).delivered);
        QCOMPARE(w.queue->entries().first().text, QStringLiteral("m1"));
        QCOMPARE(w.queue->pendingCount(), 20);
        w.refuse();
        QVERIFY(!w.run(w.queue->send(*w.api, QStringLiteral("newer"), std::nullopt)).delivered);
        QCOMPARE(w.queue->entries().first().text, QStringLiteral("m2"));
        QCOMPARE(w.queue->entries().last().text, QStringLiteral("newer"));
        QCOMPARE(w.queue->pendingCount(), 20);
    }

    void aMessageQueuedDuringAFlushSurvives() {
        QueueWorld w;
        w.service.route("POST", kPath, FakeService::delayed(okReply(), 300));
        w.queue->enqueue(QStringLiteral("first"), std::nullopt);
        auto flush = w.queue->flush(*w.api);
        QTRY_COMPARE(w.service.count(kPath), 1);
        w.queue->enqueue(QStringLiteral("meanwhile"), std::nullopt);
        QCOMPARE(QCoro::waitFor(std::move(flush)), 2);
        QCOMPARE(received(w.service).texts, (QStringList{"first", "meanwhile"}));
        QCOMPARE(w.queue->pendingCount(), 0);
    }

    void neverTwoSendsOfOneMessage() {
        QueueWorld w;
        w.service.route("POST", kPath, FakeService::delayed(okReply(), 300));
        w.queue->enqueue(QStringLiteral("queued"), std::nullopt);
        // The page sends a message while two flushes start.
        auto send = w.queue->send(*w.api, QStringLiteral("typed"), std::nullopt);
        auto first = w.queue->flush(*w.api);
        auto second = w.queue->flush(*w.api);
        QCOMPARE(QCoro::waitFor(std::move(second)), 0);
        QCOMPARE(QCoro::waitFor(std::move(first)), 1);
        QVERIFY(QCoro::waitFor(std::move(send)).delivered);
        QCOMPARE(received(w.service).texts.count(QStringLiteral("typed")), 1);
        QCOMPARE(received(w.service).texts.count(QStringLiteral("queued")), 1);
        QCOMPARE(w.queue->pendingCount(), 0);
        // Once done, a flush runs again.
        QCOMPARE(w.flush(), 0);
    }

    void aFailingStoreLosesNoQueuedMessage() {
        QueueWorld w;
        w.queue->enqueue(QStringLiteral("kept"), std::nullopt);
        w.platform.settings.failWrites = true;
        QVERIFY(!w.queue->enqueue(QStringLiteral("not stored"), std::nullopt));
        w.refuse();
        QCOMPARE(w.flush(), 0);
        w.platform.settings.failWrites = false;
        QCOMPARE(texts(w.queue->entries()), QStringList{"kept"});
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestSupportQueue)
#include "test_support_queue.moc"
