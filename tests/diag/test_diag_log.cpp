// The diagnostic journal: consent period, line format, buffer bound, uploads and the on-demand send.
#include "diag/diag_log.h"
#include "diag/diag_send.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <memory>
#include <stdexcept>

using namespace mirvalo;
using mirvalo::test::TestPlatform;

namespace {

// Settings key holding the end of the consent period as milliseconds since the epoch. The tests
// both read it back and plant values under it, so it must equal the key the journal uses; an
// absent value means no period is stored.
const QString kUntilKey = QStringLiteral("m_diag_until_v1");

// An uploader that records every batch and answers as told; it can hold one call until released.
class FakeUploader : public QObject {
    Q_OBJECT
public:
    QList<QStringList> calls;
    // The answer to call number n (1-based); accepts everything unless told otherwise.
    std::function<bool(int)> answer = [](int) { return true; };
    // Number of the call that throws, 1-based; 0 disables it, since the first recorded call is
    // already number 1. The hold below counts the same way.
    int throwOn = 0;
    int holdOn = 0;

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

// The batch is recorded before any suspension, so a test sees the call while it is still held.
// Both parameters are taken by value because the coroutine frame outlives the caller's arguments.
QCoro::Task<bool> fakeUpload(QPointer<FakeUploader> fake, QStringList lines) {
    fake->calls.append(lines);
    // Fixed before the wait, so a batch recorded meanwhile cannot change which answer this call
    // gets.
    const int call = int(fake->calls.size());
    if (fake->holdOn == call) {
        // The timeout resumes the upload even if a test never releases it, so a mistake ends in a
        // failed check instead of a hang.
        co_await qCoro(fake.data(), &FakeUploader::released, std::chrono::seconds(5));
    }
    // The fake may have been deleted during the wait, so the guarded pointer is tested again
    // before any member is read.
    if (!fake) {
        co_return false;
    }
    if (fake->throwOn == call) {
        throw std::runtime_error("upload failed");
    }
    co_return fake->answer(call);
}

// The lambda only forwards to a free coroutine, which gets its own copy of the pointer. Were the
// lambda itself a coroutine, its captures would live in the closure and could be gone after a
// suspension.
DiagLog::Uploader uploaderOf(FakeUploader& fake) {
    QPointer<FakeUploader> pointer(&fake);
    return [pointer](QStringList lines) { return fakeUpload(pointer, std::move(lines)); };
}

// The fixed UTC start is what the literal stamps in the expected lines are written against.
QDateTime start() {
    return QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());
}

// Lines "line 1" … "line n", added in order.
void addLines(DiagLog& log, int n, int from = 1) {
    for (int i = from; i < from + n; ++i) {
        log.add(QStringLiteral("line %1").arg(i));
    }
}

// Drops the stamp, which ends at the first space; later spaces belong to the text and stay.
QString textOf(const QString& line) {
    return line.section(QLatin1Char(' '), 1);
}

} // namespace

// Each test gets a new platform, journal and fake uploader. Time stamps and the consent period
// follow the settable clock, while the flush timers run in real time, which is why uploads are
// awaited through the event loop.
class TestDiagLog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> tp;
    std::unique_ptr<DiagLog> log;
    std::unique_ptr<FakeUploader> fake;

    // Enabled, the urgent consent line uploaded away, an uploader in place.
    void enabledWithEmptyBuffer() {
        // Enabling queues an urgent line that is uploaded later, so the loop has to run until it
        // arrives. Clearing the record then restarts the call numbers, and a test's hold, throw or
        // answer for call 1 means its own first upload.
        log->enable();
        QTRY_COMPARE(fake->calls.size(), 1);
        fake->calls.clear();
    }

private Q_SLOTS:
    void init() {
        tp = std::make_unique<TestPlatform>();
        tp->clock.set(start());
        log = std::make_unique<DiagLog>(tp->platform());
        fake = std::make_unique<FakeUploader>();
        log->setUploader(uploaderOf(*fake));
    }
    void cleanup() {
        // The journal goes first because it was built on the platform and must not outlive it.
        log.reset();
        fake.reset();
        tp.reset();
    }

    void offKeepsNothing() {
        // Even an urgent line is dropped while the journal is off; the short wait below gives a
        // wrongly scheduled upload time to show itself.
        log->add(QStringLiteral("ignored"), true);
        QVERIFY(!log->active());
        QVERIFY(log->lines().isEmpty());
        QTest::qWait(50);
        QVERIFY(fake->calls.isEmpty());
    }

    void enableStartsTheDayAndStoresIt() {
        QSignalSpy changed(log.get(), &DiagLog::changed);
        log->enable();
        QCOMPARE(changed.size(), 1);
        QVERIFY(log->active());
        const qint64 until = start().toMSecsSinceEpoch() + tp->timing.diagConsentPeriod.count();
        QCOMPARE(log->until().toMSecsSinceEpoch(), until);
        QCOMPARE(tp->settings.integer(kUntilKey), until);
        QCOMPARE(log->lines().size(), 1);
        QVERIFY(log->lines().first().startsWith(
            QStringLiteral("2026-03-05T10:00:00.000Z diag: включено пользователем до ")));
        // The consent line is urgent.
        QTRY_COMPARE(fake->calls.size(), 1);
        QVERIFY(log->lines().isEmpty());
    }

    void lineIsStampedRedactedAndCut() {
        enabledWithEmptyBuffer();
        // 1234 ms after the start gives the stamp 10:00:01.234.
        tp->clock.set(start().addMSecs(1234));
        log->add(QStringLiteral("probe example.org via 203.0.113.7"));
        log->add(QString(401, QLatin1Char('x')));
        log->add(QString(1'000'000, QLatin1Char('a')) + QStringLiteral(" 203.0.113.7"));
        log->add(QString(5000, QLatin1Char(' ')) + QStringLiteral("203.0.113.7 example.org"));
        // Cut at the bound, a long text must not leave a piece of an address that no pattern sees.
        log->add(QString(4085, QLatin1Char('a')) + QStringLiteral(".org,203.0.113.7"));
        QCOMPARE(log->lines().size(), 5);
        QCOMPARE(log->lines()[0], QStringLiteral("2026-03-05T10:00:01.234Z probe <домен> via <ip>"));
        // The limit of 400 covers the whole line. The stamp and its space take 25 characters, so
        // 375 of the 401 remain.
        QCOMPARE(log->lines()[1].size(), 400);
        QCOMPARE(log->lines()[2].size(), 400);
        QVERIFY(!log->lines()[3].contains(QStringLiteral("203.0.113.7")));
        // The long host shrinks to a short mark, which brings the text after it well within the
        // 400 characters. Nothing may follow the comma, neither digits of the address nor a mark
        // for it.
        QCOMPARE(textOf(log->lines()[4]), QStringLiteral("<домен>,"));
    }

    // A cut never leaves half of a surrogate pair at the end of a line.
    void cutKeepsSurrogatePairs() {
        enabledWithEmptyBuffer();
        const QString stamp = QStringLiteral("2026-03-05T10:00:00.000Z ");
        // 400 - 25 - 1 gives 374 letters, so stamp and letters fill 399 places. The 400th would be
        // the first half of an emoji, and the line therefore ends at 399.
        QString text(400 - stamp.size() - 1, QLatin1Char('x'));
        text += QString::fromUcs4(U"😀😀");
        log->add(text);
        const QString line = log->lines().constLast();
        QCOMPARE(line.size(), 399);
        QVERIFY(!line.back().isHighSurrogate());
    }

    void bufferKeepsTheNewest3000() {
        enabledWithEmptyBuffer();
        addLines(*log, 3000);
        QCOMPARE(log->lines().size(), 3000);
        log->add(QStringLiteral("line 3001"));
        QCOMPARE(log->lines().size(), 3000);
        QCOMPARE(textOf(log->lines().first()), QStringLiteral("line 2"));
        QCOMPARE(textOf(log->lines().last()), QStringLiteral("line 3001"));
    }

    void uploadsInBatchesOf400() {
        enabledWithEmptyBuffer();
        addLines(*log, 1000);
        QCoro::waitFor(log->flushNow());
        QCOMPARE(fake->calls.size(), 3);
        QCOMPARE(fake->calls[0].size(), 400);
        QCOMPARE(fake->calls[2].size(), 200);
        QCOMPARE(textOf(fake->calls[1].first()), QStringLiteral("line 401"));
        QVERIFY(log->lines().isEmpty());
    }

    void refusalKeepsTheRest_data() {
        QTest::addColumn<int>("refuseFrom");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<int>("left");
        // The last column is what stays buffered: 1000 less 400 for each batch accepted before the
        // failure, so failing at call 2 leaves 600.
        QTest::newRow("first refused") << 1 << false << 1000;
        QTest::newRow("second refused") << 2 << false << 600;
        QTest::newRow("second throws") << 2 << true << 600;
    }
    void refusalKeepsTheRest() {
        QFETCH(int, refuseFrom);
        QFETCH(bool, throws);
        QFETCH(int, left);
        enabledWithEmptyBuffer();
        addLines(*log, 1000);
        if (throws) {
            fake->throwOn = refuseFrom;
        } else {
            fake->answer = [refuseFrom](int call) { return call < refuseFrom; };
        }
        QCoro::waitFor(log->flushNow());
        // No call follows the failed one: the flush stops there, and a throw counts as a refusal
        // instead of reaching the caller.
        QCOMPARE(fake->calls.size(), refuseFrom);
        QCOMPARE(log->lines().size(), left);
        QCOMPARE(textOf(log->lines().first()), QStringLiteral("line %1").arg(1001 - left));
        // The next attempt starts where the refused one stopped.
        fake->answer = [](int) { return true; };
        fake->throwOn = 0;
        QCoro::waitFor(log->flushNow());
        QVERIFY(log->lines().isEmpty());
    }

    // Lines added during an upload wait for the next; the bound may push sent lines out meanwhile
    // without the unsent ones being taken for them.
    void linesAddedDuringAnUploadStay() {
        enabledWithEmptyBuffer();
        addLines(*log, 10);
        fake->holdOn = 1;
        // Refusing every call after the first keeps the later lines in the buffer, where the
        // checks below can see them.
        fake->answer = [](int call) { return call == 1; };
        // The task runs up to the held upload before it returns, so the call is already recorded
        // on the next line.
        auto flush = log->flushNow();
        QCOMPARE(fake->calls.size(), 1);
        // A second flush while one runs does nothing.
        QCoro::waitFor(log->flushNow());
        QCOMPARE(fake->calls.size(), 1);
        addLines(*log, 2995, 11);
        QCOMPARE(textOf(log->lines().first()), QStringLiteral("line 6"));
        fake->release();
        QCoro::waitFor(flush);
        QCOMPARE(log->lines().size(), 2995);
        QCOMPARE(textOf(log->lines().first()), QStringLiteral("line 11"));
    }

    void burstOfUrgentLinesUploadsOnce() {
        enabledWithEmptyBuffer();
        log->add(QStringLiteral("a"), true);
        log->add(QStringLiteral("b"), true);
        log->add(QStringLiteral("c"), true);
        QTRY_COMPARE(fake->calls.size(), 1);
        QCOMPARE(fake->calls.first().size(), 3);
        // Three urgent delays pass without a second upload, so the burst scheduled only one.
        QTest::qWait(int(tp->timing.diagUrgentFlush.count() * 3));
        QCOMPARE(fake->calls.size(), 1);
    }

    void periodicTimerUploads() {
        enabledWithEmptyBuffer();
        addLines(*log, 3);
        QTRY_COMPARE_WITH_TIMEOUT(fake->calls.size(), 1, int(tp->timing.diagPeriodicFlush.count() * 5));
    }

    void periodicTimerEndsAnExpiredPeriodWithoutUpload() {
        enabledWithEmptyBuffer();
        addLines(*log, 3);
        // The clock stands exactly at the end, which already counts as expired. The periodic timer
        // then clears the period, the buffer and the stored value, and uploads nothing.
        tp->clock.set(log->until());
        QTRY_VERIFY_WITH_TIMEOUT(!log->until().isValid(), int(tp->timing.diagPeriodicFlush.count() * 5));
        QVERIFY(fake->calls.isEmpty());
        QVERIFY(log->lines().isEmpty());
        QCOMPARE(tp->settings.integer(kUntilKey), std::nullopt);
    }

    void disableUploadsALastLine() {
        enabledWithEmptyBuffer();
        addLines(*log, 2);
        QSignalSpy changed(log.get(), &DiagLog::changed);
        // Switching off adds a closing line, uploads it together with the buffered ones in a
        // single batch, and only then forgets the period.
        QCoro::waitFor(log->disable());
        QCOMPARE(fake->calls.size(), 1);
        QCOMPARE(textOf(fake->calls.first().last()), QStringLiteral("diag: выключено пользователем"));
        QVERIFY(!log->active());
        QVERIFY(log->lines().isEmpty());
        QCOMPARE(tp->settings.integer(kUntilKey), std::nullopt);
        QCOMPARE(changed.size(), 1);
    }

    // Switching off while a periodic upload runs sends the last lines after it.
    void disableWaitsForARunningUpload() {
        enabledWithEmptyBuffer();
        addLines(*log, 2);
        fake->holdOn = 1;
        auto running = log->flushNow();
        log->add(QStringLiteral("line 3"));
        auto off = log->disable();
        fake->release();
        QCoro::waitFor(running);
        QCoro::waitFor(off);
        QCOMPARE(fake->calls.size(), 2);
        QCOMPARE(fake->calls[1].size(), 2);
        QCOMPARE(textOf(fake->calls[1].first()), QStringLiteral("line 3"));
        QCOMPARE(textOf(fake->calls[1].last()), QStringLiteral("diag: выключено пользователем"));
        QVERIFY(!log->active());
    }

    void disableWithoutFlushDropsTheBuffer() {
        enabledWithEmptyBuffer();
        addLines(*log, 2);
        QCoro::waitFor(log->disable(false));
        QVERIFY(fake->calls.isEmpty());
        QVERIFY(log->lines().isEmpty());
    }

    void periodSurvivesARestart() {
        log->enable();
        // One second before the end the period still counts. The second journal shares the
        // settings, finds the stored end in init() and opens with a line of its own.
        tp->clock.set(log->until().addSecs(-1));
        DiagLog next(tp->platform());
        next.init();
        QVERIFY(next.active());
        QCOMPARE(next.until(), log->until());
        QCOMPARE(textOf(next.lines().first()), QStringLiteral("diag: продолжение сессии диагностики"));
    }

    void restartAfterThePeriodSwitchesOffWithoutUpload() {
        // Enabled 25 hours before this start.
        tp->settings.setInteger(kUntilKey, start().toMSecsSinceEpoch() - 3600 * 1000);
        QSignalSpy changed(log.get(), &DiagLog::changed);
        log->init();
        QVERIFY(!log->active());
        QVERIFY(!log->until().isValid());
        QCOMPARE(tp->settings.integer(kUntilKey), std::nullopt);
        QCOMPARE(changed.size(), 1);
        QTest::qWait(50);
        QVERIFY(fake->calls.isEmpty());
    }

    void unreadablePeriodCountsAsNone_data() {
        QTest::addColumn<bool>("failReads");
        QTest::newRow("wrong type") << false;
        QTest::newRow("store fails") << true;
    }
    void unreadablePeriodCountsAsNone() {
        QFETCH(bool, failReads);
        if (failReads) {
            // The stored end is an hour ahead and would be valid, so only the failing read can
            // keep the journal off.
            tp->settings.setInteger(kUntilKey, start().toMSecsSinceEpoch() + 3600 * 1000);
            tp->settings.failReads = true;
        } else {
            tp->settings.setString(kUntilKey, QStringLiteral("tomorrow"));
        }
        log->init();
        QVERIFY(!log->active());
        log->add(QStringLiteral("ignored"));
        QVERIFY(log->lines().isEmpty());
    }

    void storeFailureKeepsThePeriodForThisRun() {
        // The period then lives in memory alone: the journal is active, but nothing is stored for
        // a later start to continue.
        tp->settings.failWrites = true;
        log->enable();
        QVERIFY(log->active());
        QCOMPARE(tp->settings.integer(kUntilKey), std::nullopt);
    }

    void sendNowSendsMarkerThenBuffer() {
        enabledWithEmptyBuffer();
        addLines(*log, 3);
        QVERIFY(QCoro::waitFor(sendDiagNow(log.get())));
        QCOMPARE(fake->calls.size(), 2);
        // The marker goes straight to the uploader in a batch of its own, without a stamp and
        // without passing through the buffer.
        QCOMPARE(fake->calls[0],
                 QStringList{QStringLiteral("diag: журнал вручную, windows, строк расширения 0")});
        QCOMPARE(fake->calls[1].size(), 3);
        QVERIFY(!log->_sending);
    }

    void sendNowBatchesExtensionLines() {
        enabledWithEmptyBuffer();
        QStringList extension;
        for (int i = 0; i < 900; ++i) {
            extension << QStringLiteral("ext %1").arg(i);
        }
        QVERIFY(QCoro::waitFor(sendDiagNow(log.get(), extension)));
        // One marker plus 900 lines in batches of 400, 400 and 100 makes four calls; the empty
        // buffer adds none.
        QCOMPARE(fake->calls.size(), 4);
        QCOMPARE(fake->calls[0].first(),
                 QStringLiteral("diag: журнал вручную, windows, строк расширения 900"));
        QCOMPARE(fake->calls[3].size(), 100);
    }

    void sendNowFails_data() {
        QTest::addColumn<int>("refuse");
        QTest::addColumn<bool>("throws");
        QTest::newRow("marker refused") << 1 << false;
        QTest::newRow("marker throws") << 1 << true;
        QTest::newRow("extension batch refused") << 2 << false;
    }
    void sendNowFails() {
        QFETCH(int, refuse);
        QFETCH(bool, throws);
        enabledWithEmptyBuffer();
        addLines(*log, 3);
        if (throws) {
            fake->throwOn = refuse;
        } else {
            // Only the chosen call is refused, so a false result shows that one failed batch ends
            // the send.
            fake->answer = [refuse](int call) { return call != refuse; };
        }
        QVERIFY(!QCoro::waitFor(sendDiagNow(log.get(), {QStringLiteral("ext")})));
        QVERIFY(!log->_sending);
        // The buffer comes last in the order of sending, so a failure before it leaves all three
        // lines in place.
        QCOMPARE(log->lines().size(), 3);
        // A later send is not blocked by the failed one.
        fake->answer = [](int) { return true; };
        fake->throwOn = 0;
        QVERIFY(QCoro::waitFor(sendDiagNow(log.get())));
    }

    void sendNowOneAtATime() {
        enabledWithEmptyBuffer();
        fake->holdOn = 1;
        auto first = sendDiagNow(log.get());
        // The first send is held at its marker, so the second is turned down at once; it must
        // finish before the release for the two to overlap.
        QVERIFY(!QCoro::waitFor(sendDiagNow(log.get())));
        fake->release();
        QVERIFY(QCoro::waitFor(first));
    }

    void sendNowWithoutUploader() {
        log->setUploader({});
        QVERIFY(!QCoro::waitFor(sendDiagNow(log.get())));
        // A null journal is a valid argument and gives false, as does a journal without an
        // uploader.
        QVERIFY(!QCoro::waitFor(sendDiagNow(nullptr)));
    }

    // The journal may go away while an upload runs.
    void destroyedDuringUpload_data() {
        QTest::addColumn<bool>("send");
        QTest::newRow("flush") << false;
        QTest::newRow("send now") << true;
    }
    void destroyedDuringUpload() {
        QFETCH(bool, send);
        enabledWithEmptyBuffer();
        addLines(*log, 3);
        fake->holdOn = 1;
        // The wrapper gives both rows the same task type. The journal is passed as an argument,
        // not captured, because the temporary closure is gone once the expression ends.
        auto task = send ? sendDiagNow(log.get()) : [](DiagLog* l) -> QCoro::Task<bool> {
            co_await l->flushNow();
            co_return false;
        }(log.get());
        log.reset();
        fake->release();
        // The fake is still alive and accepts the batch, yet a send reports false once its journal
        // is gone. The flush row returns false by construction and shows that the flush ends
        // cleanly after the destruction.
        QVERIFY(!QCoro::waitFor(task));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestDiagLog)
#include "test_diag_log.moc"
