// Applying a stored invite code: a definitive answer clears it, an open one keeps it.
#include "api/api_fixture.h"
#include "auth/ref_invite.h"
#include "support/test_main.h"

#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

// Saves an invite code, flushes it to a local fake service and checks three things: the result
// handed back, whether the code is still pending, and what the service received. The table pairs
// replies with the fate of the code. An accepted code or a named refusal clears it, while a reply
// without a usable verdict keeps it for another try.
class TestRefInviteFlush : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flush_data() {
        QTest::addColumn<QString>("stored"); // "" for none
        QTest::addColumn<int>("status");     // 0: the connection drops
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result"); // "-" for none, else "ok,reason"
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing stored") << "" << 200 << QByteArray("{}") << "-" << false;
        QTest::newRow("accepted") << "AB12" << 200 << QByteArray(R"({"ok":true,"reason":"applied"})")
                                  << "1,applied" << false;
        QTest::newRow("own code") << "AB12" << 200 << QByteArray(R"({"ok":false,"reason":"own_code"})")
                                  << "0,own_code" << false;
        // An empty object reads as not ok with the reason "unknown", which settles nothing, so the
        // code stays.
        QTest::newRow("no reason") << "AB12" << 200 << QByteArray("{}") << "0,unknown" << true;
        // Here ok alone is enough to clear the code, even though the reason is again "unknown".
        QTest::newRow("accepted without a reason")
            << "AB12" << 200 << QByteArray(R"({"ok":true})") << "1,unknown" << false;
        QTest::newRow("server error")
            << "AB12" << 500 << QByteArray(R"({"detail":"x"})") << "0,unknown" << true;
        QTest::newRow("no connection") << "AB12" << 0 << QByteArray() << "0,network" << true;
    }

    void flush() {
        QFETCH(QString, stored);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        QFETCH(bool, kept);
        ApiFixture f;
        // The route is set up even when nothing is stored, so a request sent by mistake would be
        // answered and counted.
        f.service.route("POST", "/api/web/referral/apply",
                        status == 0 ? LocalReply::faulty(LocalReply::Fault::Drop)
                                    : LocalReply::json(answer, status));
        RefInvite invite(f.platform.settings);
        invite.save(stored);

        // No value means that nothing was sent; a dropped connection still gives a result, with
        // the reason "network".
        const std::optional<RefApplyResult> applied = f.run(invite.flush(f.api.get()));
        QCOMPARE(applied ? QStringLiteral("%1,%2").arg(applied->ok ? 1 : 0).arg(applied->reason)
                         : QStringLiteral("-"),
                 result);
        QCOMPARE(invite.pending().has_value(), kept);
        if (!stored.isEmpty()) {
            QCOMPARE(f.service.lastJson("/api/web/referral/apply"), (QJsonObject{{"code", stored}}));
        } else {
            QCOMPARE(f.service.count("/api/web/referral/apply"), 0);
        }
    }

    void unreadableSettings() {
        ApiFixture f;
        RefInvite invite(f.platform.settings);
        invite.save(QStringLiteral("AB12"));
        // Reads fail after the save, so a code exists but cannot be read: flush() gives no result
        // and sends no request.
        f.platform.settings.failReads = true;
        QVERIFY(!f.run(invite.flush(f.api.get())));
        QCOMPARE(f.service.count("/api/web/referral/apply"), 0);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestRefInviteFlush)
#include "test_ref_invite_flush.moc"
