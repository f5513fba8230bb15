// The FAQ store: the cache per language, what a failed or empty answer leaves, and the built-in list.
#include "api/api_fixture.h"
#include "content/faq_store.h"
#include "i18n/lang_controller.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kPath = QStringLiteral("/api/content/faq");

// Builds a reply of n entries numbered from 1: the prefix "ru" gives "ru q1" with "ru a1", then
// "ru q2" with "ru a2".
QJsonArray items(const QString& prefix, int n = 2) {
    QJsonArray list;
    for (int i = 1; i <= n; ++i) {
        list.append(QJsonObject{{"q", QStringLiteral("%1 q%2").arg(prefix).arg(i)},
                                {"a", QStringLiteral("%1 a%2").arg(prefix).arg(i)}});
    }
    return list;
}

QStringList questions(const QList<FaqItem>& faq) {
    QStringList out;
    for (const FaqItem& item : faq) {
        out << item.q;
    }
    return out;
}

// The fixture of these tests: the fake service and platform from ApiFixture, plus a language
// controller and the store, starting in Russian.
struct FaqWorld : ApiFixture {
    FaqWorld() {
        lang.load();
        // Set after load(), so the tests do not depend on the language that load() settles on.
        lang.setLangName(QStringLiteral("ru"));
    }
    std::optional<QList<FaqItem>> refresh() { return run(store.refresh(*api)); }

    // Members are built in the order they are declared, after the base class. The store takes
    // lang, so lang has to stay above it.
    LangController lang{platform.platform()};
    FaqStore store{platform.settings, lang};
};

} // namespace

// Follows the FAQ list from the service into a cache per language and back out, with the built-in
// list as the last resort. refresh() asks the service and stores a usable answer, while
// cachedOrBuiltIn() reads without asking it. The tests switch the language or spoil the answer or
// the cache between the two calls.
class TestFaqStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysPerLanguage() {
        // The keys are spelled out because a changed key would leave the lists already cached
        // under it unread.
        QCOMPARE(FaqStore::cacheKey(QStringLiteral("ru")), QStringLiteral("m_faq_cache_v1_ru"));
        QCOMPARE(FaqStore::cacheKey(QStringLiteral("en")), QStringLiteral("m_faq_cache_v1_en"));
    }

    void builtInFollowsTheLanguage() {
        FaqWorld w;
        QCOMPARE(w.store.cachedOrBuiltIn().size(), qsizetype(4));
        QCOMPARE(w.store.cachedOrBuiltIn().first().q, QStringLiteral("Не подключается — что делать?"));
        w.lang.setLangName(QStringLiteral("en"));
        // builtIn() is static and takes no language, so it follows the active language that
        // setLangName() has just changed.
        QCOMPARE(FaqStore::builtIn().first().q, QStringLiteral("It will not connect — what now?"));
        QCOMPARE(
            FaqStore::builtIn().last().a,
            QStringLiteral(
                "Account → “Sign in on TV”: scan the QR code from a phone you are already signed in on."));
    }

    void refreshStoresAndShowsTheAnswer() {
        FaqWorld w;
        w.service.json("GET", kPath, QJsonDocument(items("ru")));
        const auto fresh = w.refresh();
        QVERIFY(fresh.has_value());
        QCOMPARE(questions(*fresh), (QStringList{"ru q1", "ru q2"}));
        QCOMPARE(w.service.last(kPath)->query.queryItemValue("lang"), QStringLiteral("ru"));
        QCOMPARE(questions(w.store.cachedOrBuiltIn()), (QStringList{"ru q1", "ru q2"}));
        // Another language has its own cache: until a refresh in English, the English built-in list.
        w.lang.setLangName(QStringLiteral("en"));
        QCOMPARE(w.store.cachedOrBuiltIn(), FaqStore::builtIn());
    }

    // The answer belongs to the language it was asked in, even when the user switched meanwhile.
    void aLateAnswerIsStoredUnderItsOwnLanguage() {
        FaqWorld w;
        // The delay of 300 ms leaves time to switch the language while the answer is still on its
        // way.
        w.service.route("GET", kPath,
                        FakeService::delayed(LocalReply::json(QJsonDocument(items("ru")).toJson()), 300));
        auto refresh = w.store.refresh(*w.api);
        // Waits until the request has reached the service, so it was sent in Russian; switching
        // earlier could change the language asked for.
        QTRY_COMPARE(w.service.count(kPath), 1);
        w.lang.setLangName(QStringLiteral("en"));
        QVERIFY(QCoro::waitFor(std::move(refresh)).has_value());
        // Nothing may be stored under the English key, or Russian questions would appear in the
        // English list.
        QVERIFY(!w.platform.settings.contains(FaqStore::cacheKey(QStringLiteral("en"))));
        QCOMPARE(w.store.cachedOrBuiltIn(), FaqStore::builtIn());
        w.lang.setLangName(QStringLiteral("ru"));
        QCOMPARE(questions(w.store.cachedOrBuiltIn()), (QStringList{"ru q1", "ru q2"}));
    }

    void nothingUsableKeepsTheCache_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("empty list") << "empty";
        QTest::newRow("failure") << "500";
        QTest::newRow("not a list") << "object";
        QTest::newRow("hang") << "hang";
    }
    void nothingUsableKeepsTheCache() {
        QFETCH(QString, answer);
        FaqWorld w;
        // A good answer fills the cache first, so the second refresh has something to lose.
        w.service.json("GET", kPath, QJsonDocument(items("old")));
        QVERIFY(w.refresh().has_value());
        if (answer == "empty") {
            w.service.json("GET", kPath, QJsonDocument(QJsonArray()));
        } else if (answer == "500") {
            w.service.html("GET", kPath, 500);
        } else if (answer == "object") {
            w.service.json("GET", kPath, QJsonObject{{"q", "x"}});
        } else {
            // The hanging route gives no answer, so the shorter timeout makes the request give up
            // after 200 ms and keeps the test quick.
            w.platform.timing.apiReceiveTimeout = 200ms;
            w.service.hang("GET", kPath);
        }
        // Each of the four answers counts as no result, a well-formed empty list included, and the
        // cached list stays.
        QCOMPARE(w.refresh(), std::nullopt);
        QCOMPARE(questions(w.store.cachedOrBuiltIn()), (QStringList{"old q1", "old q2"}));
    }

    void anUnusableCacheGivesTheBuiltInList_data() {
        QTest::addColumn<QString>("raw");
        QTest::newRow("not JSON") << "{oops";
        QTest::newRow("empty list") << "[]";
        QTest::newRow("an object") << "{\"q\":\"x\",\"a\":\"y\"}";
        // This is valid JSON and a list, but none of its three elements is an object, so no entry
        // is left to show.
        QTest::newRow("no objects") << "[1,\"two\",null]";
    }
    void anUnusableCacheGivesTheBuiltInList() {
        QFETCH(QString, raw);
        FaqWorld w;
        // Written straight to the settings, past refresh(), since refresh() does not store an
        // unusable answer.
        w.platform.settings.setString(FaqStore::cacheKey(QStringLiteral("ru")), raw);
        QCOMPARE(w.store.cachedOrBuiltIn(), FaqStore::builtIn());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestFaqStore)
#include "test_faq_store.moc"
