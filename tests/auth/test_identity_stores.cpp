// The session token, the device id and the pending invite code.
#include "auth/device_id.h"
#include "auth/device_notice.h"
#include "auth/ref_invite.h"
#include "auth/session_store.h"
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Takes every write at once and keeps nothing, so that whatever still holds a token after a save is
// a leftover of the save itself.
class ForgetfulSecretStore final : public SecretStore {
public:
    QCoro::Task<SecretRead> read(QString) override { co_return SecretRead{}; }
    QCoro::Task<bool> write(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }
};

} // namespace

// Runs the session token, device id, invite code and two text lookups against in-memory platform
// fakes, with no service involved. A test builds its own TestPlatform, so nothing stored leaks
// from one test to the next. Stores are built over tp.secrets and tp.settings, driven through
// their calls, and then checked both by what they return and by what is left in the two fakes. The
// failReads and failWrites switches of the fakes turn storage faults on and off in the middle of a
// test.
class TestIdentityStores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The reason and platform tables below compare whole English sentences, so the language has to
    // be fixed before the first row runs.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void tokenRoundTripAndClear() {
        TestPlatform tp;
        SessionStore s(tp.secrets, tp.settings);
        // The store calls are coroutines; waitFor runs an event loop until the task has finished
        // and hands back its result.
        QCOMPARE(QCoro::waitFor(s.token()), std::nullopt);
        QCoro::waitFor(s.save(QStringLiteral("tok"), QStringLiteral("a@b.c")));
        QCOMPARE(tp.secrets.value(SessionStore::kTokenKey), QStringLiteral("tok"));
        QVERIFY(!tp.settings.contains(SessionStore::kTokenKey)); // never in the plain settings
        QCOMPARE(QCoro::waitFor(s.token()), QStringLiteral("tok"));
        QCOMPARE(s.email(), QStringLiteral("a@b.c"));
        QCoro::waitFor(s.clear());
        QCOMPARE(QCoro::waitFor(s.token()), std::nullopt);
        QVERIFY(!tp.settings.contains(SessionStore::kEmailKey));
    }

    void tokenFoundOnlyInSettingsIsMoved() {
        TestPlatform tp;
        // The token is planted in the plain settings alone. One read has to return it, write it to
        // the protected storage and remove the plain copy.
        tp.settings.setString(SessionStore::kTokenKey, QStringLiteral("old"));
        SessionStore s(tp.secrets, tp.settings);
        QCOMPARE(QCoro::waitFor(s.token()), QStringLiteral("old"));
        QCOMPARE(tp.secrets.value(SessionStore::kTokenKey), QStringLiteral("old"));
        QVERIFY(!tp.settings.contains(SessionStore::kTokenKey));
    }

    void unwritableProtectedStorageKeepsTheLegacyToken() {
        TestPlatform tp;
        tp.settings.setString(SessionStore::kTokenKey, QStringLiteral("old"));
        // The move cannot finish while writes fail, so the settings still hold the sole copy.
        // Removing it before the write has succeeded would sign the user out.
        tp.secrets.failWrites = true;
        SessionStore s(tp.secrets, tp.settings);
        QCOMPARE(QCoro::waitFor(s.token()), QStringLiteral("old"));
        QVERIFY(tp.settings.contains(SessionStore::kTokenKey)); // not lost: moved at a later read
    }

    void failingReadFallsBackAndFlags() {
        TestPlatform tp;
        tp.secrets.failReads = true;
        SessionStore s(tp.secrets, tp.settings);
        QCOMPARE(QCoro::waitFor(s.token()), std::nullopt);
        // The flag reflects the last read, so it is checked after a call to token().
        QVERIFY(s.storageFailed());
        // With protected reads still failing, the same store object must now find the token in the
        // settings.
        tp.settings.setString(SessionStore::kTokenKey, QStringLiteral("legacy"));
        QCOMPARE(QCoro::waitFor(s.token()), QStringLiteral("legacy"));
        tp.secrets.failReads = false;
        // The token itself does not matter here; the call is made because a read that works is
        // what resets the flag.
        QCoro::waitFor(s.token());
        QVERIFY(!s.storageFailed());
    }

    // A save whose write finishes at once leaves no frame behind: one would keep a copy of the
    // token in memory for the rest of the run.
    void saveLeavesNoCopyOfTheToken() {
        TestPlatform tp;
        ForgetfulSecretStore secrets;
        SessionStore s(secrets, tp.settings);
        // Built at run time so that the characters live in a counted heap buffer. A literal's
        // static data has no count that could reveal a leftover copy.
        const QString token = QStringLiteral("tok-%1").arg(QRandomGenerator::global()->generate());
        for (int i = 0; i < 3; ++i)
            QCoro::waitFor(s.save(token, QStringLiteral("a@b.c")));
        // QString shares its buffer between copies, so a copy held by any of the three saves would
        // still make it shared. The temporaries of each save are gone by the end of its statement.
        QVERIFY(!token.data_ptr()->isShared());
    }

    void failingWriteKeepsTokenForThisRunOnly() {
        TestPlatform tp;
        tp.secrets.failWrites = true;
        SessionStore s(tp.secrets, tp.settings);
        QCoro::waitFor(s.save(QStringLiteral("mem"), QStringLiteral("a@b.c")));
        QCOMPARE(QCoro::waitFor(s.token()), QStringLiteral("mem"));
        // A failed protected write must not fall back to the plain settings; the token lives in
        // the memory of this store object.
        QVERIFY(!tp.settings.contains(SessionStore::kTokenKey));
        // A second store over the same fakes stands for a restart: nothing was persisted, so it
        // has no token although the first store still does.
        SessionStore nextRun(tp.secrets, tp.settings);
        QCOMPARE(QCoro::waitFor(nextRun.token()), std::nullopt);
        // Clearing has to drop the copy in memory too, even while protected writes fail.
        QCoro::waitFor(s.clear());
        QCOMPARE(QCoro::waitFor(s.token()), std::nullopt);
    }

    // Qt Test calls the slot with the _data suffix first, then runs the slot of the same name once
    // per row.
    void deviceId_data() {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<bool>("kept");
        QTest::newRow("absent") << QString() << false;
        // The rows sit on both sides of the limit: a stored id of 7 characters is replaced, one of
        // 8 is kept as it is.
        QTest::newRow("7 characters is replaced") << QStringLiteral("abcdef1") << false;
        QTest::newRow("8 characters stays") << QStringLiteral("abcdef12") << true;
        QTest::newRow("16 characters stays") << QStringLiteral("0123456789abcdef") << true;
    }
    void deviceId() {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        TestPlatform tp;
        // The null row leaves the key unset, which is a different case from storing an empty
        // string.
        if (!stored.isNull()) {
            tp.settings.setString(DeviceId::kKey, stored);
        }
        DeviceId id(tp.settings);
        const QString got = id.get();
        if (kept) {
            QCOMPARE(got, stored);
        } else {
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(got).hasMatch());
            // A new id must also be written back, otherwise the next run would generate another
            // one.
            QCOMPARE(tp.settings.string(DeviceId::kKey), got);
        }
        // Changing the setting behind the object's back shows that a second get() does not read it
        // again.
        tp.settings.setString(DeviceId::kKey, QStringLiteral("changed-later"));
        QCOMPARE(id.get(), got); // cached for the run
    }

    void generatedIdsDiffer() { QVERIFY(DeviceId::generate() != DeviceId::generate()); }

    void inviteCode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: removed
        QTest::newRow("lower case, hyphen, blank") << QStringLiteral("ab-12 cd") << QStringLiteral("AB12CD");
        QTest::newRow("only Cyrillic") << QStringLiteral("привет") << QString();
        // An accented letter is dropped, not turned into its base letter: "éa1" becomes "A1", not
        // "EA1".
        QTest::newRow("accented letters dropped") << QStringLiteral("éa1") << QStringLiteral("A1");
        QTest::newRow("empty") << QString() << QString();
    }
    void inviteCode() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TestPlatform tp;
        // An older code is in place first, so the rows with nothing usable prove that save()
        // removes it instead of leaving it to be applied later.
        tp.settings.setString(RefInvite::kKey, QStringLiteral("OLD"));
        RefInvite invite(tp.settings);
        invite.save(typed);
        // No pending code is turned into an empty string here, which compares equal to the null
        // string of the "removed" rows.
        QCOMPARE(invite.pending().value_or(QString()), stored);
        QCOMPARE(tp.settings.contains(RefInvite::kKey), !stored.isEmpty());
    }

    void unreadableInviteIsNone() {
        TestPlatform tp;
        tp.settings.setString(RefInvite::kKey, QStringLiteral("ABC"));
        // The code is stored before reads start to fail, so the missing result comes from the
        // failed read and not from an empty store.
        tp.settings.failReads = true;
        QCOMPARE(RefInvite(tp.settings).pending(), std::nullopt);
    }

    void refReason_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("too late fills days")
            << QStringLiteral("too_late")
            << QStringLiteral("A code can only be entered during the first 14 days after sign-up.");
        QTest::newRow("own code") << QStringLiteral("own_code") << QStringLiteral("This is your own code.");
        QTest::newRow("network") << QStringLiteral("network")
                                 << QStringLiteral("No connection to the server. Please try again.");
        QTest::newRow("unknown reason")
            << QStringLiteral("weird") << QStringLiteral("Could not apply the code. Please try later.");
        // A reason that merely looks like a text key must end in the general message, not in a
        // lookup under that name.
        QTest::newRow("a key-like reason is not a key")
            << QStringLiteral("unknown.x") << QStringLiteral("Could not apply the code. Please try later.");
    }
    void refReason() {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        // The day count is passed for every row, but among these texts it shows up just in the
        // "too late" one.
        QCOMPARE(refReasonText(reason, QStringLiteral("14")), text);
    }

    void platformNames_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("android") << "android"
                                 << "Android";
        QTest::newRow("ios") << "ios"
                             << "iPhone or iPad";
        QTest::newRow("windows") << "windows"
                                 << "Windows";
        QTest::newRow("macos") << "macos"
                               << "Mac";
        QTest::newRow("tvos") << "tvos"
                              << "Apple TV";
        QTest::newRow("tavrin") << "tavrin"
                                << "Tavrin";
        // An unlisted code and an empty one share the same neutral wording, so the raw code is not
        // shown.
        QTest::newRow("other") << "linux"
                               << "another device";
        QTest::newRow("empty") << ""
                               << "another device";
    }
    void platformNames() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(DeviceNotice::platformName(code), name);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file
// rather than in a header.
MIRVALO_TEST_GUILESS_MAIN(TestIdentityStores)
#include "test_identity_stores.moc"
