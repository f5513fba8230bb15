// The real implementations behind the seams that this machine can run.
#include "platform/command_runner.h"
#include "platform/keychain_secret_store.h"
#include "platform/oem_text.h"
#include "platform/protected_folder.h"
#include "platform/replace_file.h"
#include "platform/settings_store.h"
#include "platform/signal_wait.h"
#include "platform/timing.h"
#include "platform/whole_number.h"
#include "support/test_main.h"

#include "win32/oem_samples.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirvalo;

namespace {

// A protected-storage job that answers only when the test says so.
class ScriptedJob final : public KeychainJob {
    Q_OBJECT
public:
    // Only records the call, so the job stays unanswered until the test calls finish(). That lets
    // a deadline pass while the job is still running.
    void start() override { started = true; }
    bool started = false;
};

// Its signal carries an argument, yet the wait reports only a WaitEnd, so a test sees how the wait
// ended and not the value sent.
class Beacon final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void rang(int times);
};

// Awaits `beacon`'s signal, or with `pause` only the time, and says when it went on.
QCoro::Task<WaitEnd> awaitBeacon(Beacon* beacon, bool pause, Ms limit, bool* resumed) {
    // With `pause` the beacon is merely the object whose destruction cuts the wait short; without
    // it the beacon's signal can end the wait as well. Both pointers are held raw across the
    // suspension, so the caller must keep the flag behind `resumed` alive until the task is done.
    const WaitEnd end =
        pause ? co_await pauseFor(beacon, limit) : co_await untilSignal(beacon, &Beacon::rang, limit);
    *resumed = true;
    co_return end;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. The tests keep their fixtures in local variables, but the environment and the
// current folder belong to the whole process, so a test that changes them has to put them back.
class TestSeams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsRoundTripAcrossInstances() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.ini"));
        {
            // The inner scope destroys this store before the second one opens the same path, so
            // the values read below have to come from the file and not from memory.
            SettingsStore s(file);
            // Non-ASCII letters, a comma and double quotes all need escaping or quoting in an INI
            // file, so this text shows a loss in either direction.
            QVERIFY(s.setString(QStringLiteral("m_text"), QStringLiteral("Привет, \"мир\"")));
            // The number does not fit in 32 bits, so a store that narrowed it to int would return
            // something else.
            QVERIFY(s.setInteger(QStringLiteral("m_int"), 1767225600000));
            QVERIFY(s.setBoolean(QStringLiteral("m_bool"), true));
            // Written first and then removed, so the std::nullopt expected later proves that the
            // removal reached the file, not just that the key was never there.
            QVERIFY(s.setString(QStringLiteral("m_gone"), QStringLiteral("x")));
            QVERIFY(s.remove(QStringLiteral("m_gone")));
        }
        SettingsStore s(file);
        QCOMPARE(s.string(QStringLiteral("m_text")), QStringLiteral("Привет, \"мир\""));
        QCOMPARE(s.integer(QStringLiteral("m_int")), 1767225600000);
        QCOMPARE(s.boolean(QStringLiteral("m_bool")), true);
        QCOMPARE(s.string(QStringLiteral("m_gone")), std::nullopt);
        // A text that is no number or boolean reads as none, not as zero or false.
        QCOMPARE(s.integer(QStringLiteral("m_text")), std::nullopt);
        QCOMPARE(s.boolean(QStringLiteral("m_text")), std::nullopt);
        // Nor does a number with something after it.
        QVERIFY(s.setString(QStringLiteral("m_text"), QStringLiteral("1767225600000\n")));
        QCOMPARE(s.integer(QStringLiteral("m_text")), std::nullopt);
        // A reader that stopped at the NUL would see "17" and return 17; the whole text has to be
        // judged.
        QVERIFY(s.setString(QStringLiteral("m_text"), QStringLiteral("17") + QChar(0) + QStringLiteral("6")));
        QCOMPARE(s.integer(QStringLiteral("m_text")), std::nullopt);
    }

    void wholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("number");
        // The zero only fills the column: wholeNumbers() expects std::nullopt when `ok` is false
        // and never looks at `number`.
        const auto none = [](const char* name, const QString& text) {
            QTest::newRow(name) << text << false << qint64(0);
        };
        QTest::newRow("digits") << QStringLiteral("1767225600000") << true << qint64(1767225600000);
        QTest::newRow("signed") << QStringLiteral("+42") << true << qint64(42);
        QTest::newRow("negative") << QStringLiteral("-42") << true << qint64(-42);
        QTest::newRow("largest") << QStringLiteral("9223372036854775807") << true
                                 << std::numeric_limits<qint64>::max();
        // The digits without the sign are one more than the largest qint64, so a parser that reads
        // the magnitude into a qint64 and then negates it would overflow here.
        QTest::newRow("smallest") << QStringLiteral("-9223372036854775808") << true
                                  << std::numeric_limits<qint64>::min();
        // One above the largest value: it has to be refused, neither wrapped to a negative number
        // nor clamped.
        none("too large", QStringLiteral("9223372036854775808"));
        none("empty", QString());
        none("sign only", QStringLiteral("-"));
        none("line feed", QStringLiteral("42\n"));
        none("CR LF", QStringLiteral("42\r\n"));
        // Many number parsers skip blanks around the digits, so this row and the line-end rows
        // above pin down that nothing is trimmed.
        none("leading blank", QStringLiteral(" 42"));
        none("NUL after", QStringLiteral("42") + QChar(0));
        none("NUL inside", QStringLiteral("4") + QChar(0) + QStringLiteral("2"));
        // These are 4 and 2 in Arabic-Indic digits. A check based on Unicode's digit class would
        // let them through; only ASCII digits count.
        none("other digits", QStringLiteral("٤٢"));
        // This would be 42 if the base were detected from the prefix.
        none("hex", QStringLiteral("0x2a"));
    }
    void wholeNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, number);
        // Comparing optionals checks two things at once: whether the text was accepted and, if so,
        // which number came out.
        QCOMPARE(wholeNumber(text), ok ? std::optional<qint64>(number) : std::nullopt);
    }

    void argumentsAreNeverInterpretedByAShell() {
        ProcessCommandRunner runner;
        // Holds a separator, two forms of command substitution, a pipe and a redirection. A shell
        // would act on each of them, while a program started directly receives the text as one
        // argument.
        const QString tricky = QStringLiteral("a; echo injected $(id) `id` | cat > /tmp/x");
        // printf with %s writes its argument back without adding a line feed, so the output can be
        // compared exactly, without trimming. QCoro::waitFor runs an event loop until the task is
        // done.
        const CommandResult r =
            QCoro::waitFor(runner.run(QStringLiteral("printf"), {QStringLiteral("%s"), tricky},
                                      CommandOptions{5s, CommandOptions::Encoding::Utf8}));
        QVERIFY(r.ok());
        QCOMPARE(r.out, tricky);
    }

    // The console answers of a Russian Windows that the Win32 check decodes with the system under
    // Wine, written into a pipe by a real program: the client reads the same text.
    void consoleAnswersReadAsTheSystemReadsThem_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        for (const samples::OemSample& sample : samples::kOemSamples) {
            // The length is passed explicitly, so the bytes are taken whole and do not end at a
            // first zero byte.
            QTest::newRow(sample.name) << QByteArray(sample.bytes.data(), qsizetype(sample.bytes.size()))
                                       << QString::fromStdU16String(std::u16string(sample.text));
        }
        // This sample stands outside the kOemSamples list, so it needs a row of its own; it goes
        // through the same two checks as the others.
        const samples::OemSample& ansi = samples::kAnsiNotOem;
        QTest::newRow(ansi.name) << QByteArray(ansi.bytes.data(), qsizetype(ansi.bytes.size()))
                                 << QString::fromStdU16String(std::u16string(ansi.text));
    }
    void consoleAnswersReadAsTheSystemReadsThem() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        // cat copies the file to its output byte for byte, so the runner's pipe carries exactly
        // the sample. The file has to be closed before cat starts, or buffered bytes could be
        // absent from it.
        QFile file(dir.filePath(QStringLiteral("answer")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ProcessCommandRunner runner;
        const CommandResult r = QCoro::waitFor(runner.run(QStringLiteral("cat"), {file.fileName()},
                                                          CommandOptions{5s, CommandOptions::Encoding::Oem}));
        QVERIFY(r.ok());
        QCOMPARE(r.out, text);
        // Decoding the same bytes directly tells a fault in the decoder from one in the runner's
        // handling of the pipe.
        QCOMPARE(decodeOem(bytes), text);
    }

    void failuresAreValues() {
        ProcessCommandRunner runner;
        // A program that cannot be started comes back as a result with `started` false; the caller
        // has no exception to catch.
        const CommandResult missing =
            QCoro::waitFor(runner.run(QStringLiteral("/nonexistent/program"), {}, {}));
        QVERIFY(!missing.started);
        QVERIFY(!missing.ok());

        // The program runs to its end here, so its own exit code and error text have to come
        // through unchanged. The trim removes the line feed that echo adds.
        const CommandResult failed = QCoro::waitFor(runner.run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo err >&2; exit 3")}, {}));
        QCOMPARE(failed.exitCode, 3);
        QCOMPARE(failed.err.trimmed(), QStringLiteral("err"));

        // The limit of 100 ms ends a program that would run for 5 s. A run cut off by its limit
        // does not count as ok().
        const CommandResult slow =
            QCoro::waitFor(runner.run(QStringLiteral("sleep"), {QStringLiteral("5")}, CommandOptions{100ms}));
        QVERIFY(slow.timedOut);
        QVERIFY(!slow.ok());
    }

    void protectedFolderIsMadeOrTakenOver_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing there") << QString();
        QTest::newRow("own folder, open to all") << QStringLiteral("folder");
        QTest::newRow("link to another folder") << QStringLiteral("link");
        QTest::newRow("file") << QStringLiteral("file");
    }
    void protectedFolderIsMadeOrTakenOver() {
        QFETCH(QString, before);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("protected"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Taken before the call, so that a change of permissions made through the link would show
        // in the comparison at the end.
        const QFileDevice::Permissions elsewhereWas = QFileInfo(elsewhere).permissions();
        if (before == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            // Each hex digit covers one class (owner, user, group, other) and 7 is read, write and
            // execute, so the folder starts out open to everyone.
            QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
        } else if (before == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, path));
        } else if (before == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString why;
        const std::optional<QString> made = makeProtectedFolder(path, &why);
        // QVERIFY2 returns from the test when it fails, so `made` is dereferenced below only when
        // it holds a path.
        QVERIFY2(made, qPrintable(why));
        const QFileInfo info(*made);
        QVERIFY(info.isDir());
        QVERIFY(!info.isSymLink());
        // The mask picks out write for the group, and read and write for others; none of the three
        // may remain. Other bits, such as read for the group, are not judged here.
        QCOMPARE(info.permissions() &
                     (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // A link was moved aside, never followed: what it pointed to is untouched.
        QVERIFY(QFileInfo(elsewhere).isDir());
        QCOMPARE(QFileInfo(elsewhere).permissions(), elsewhereWas);
    }

    void aTimedOutProgramIsKilledWithoutBlocking() {
        ProcessCommandRunner runner;
        // The event loop keeps turning while the runner waits, also for the killed program.
        int turns = 0;
        QTimer timer;
        // The timer can fire only while the event loop runs, so a runner that blocked the thread
        // would leave the count at zero.
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++turns; });
        timer.start(5);
        // exec replaces the shell with sleep, so the process that is killed is the one holding the
        // output pipe. Without it, sleep could outlive the shell and keep the pipe open. The limit
        // also has to leave sh enough time to write its line.
        const CommandResult slow = QCoro::waitFor(runner.run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo started; exec sleep 30")},
            CommandOptions{300ms, CommandOptions::Encoding::Utf8}));
        QVERIFY(slow.started);
        QVERIFY(slow.timedOut);
        QCOMPARE(slow.error, QStringLiteral("timed out"));
        QCOMPARE(slow.out.trimmed(), QStringLiteral("started")); // what it wrote before the kill
        QVERIFY(turns > 0);
    }

    void aKeychainJobPastItsDeadlineIsLeftToFinish() {
        // A QPointer turns null when its object is deleted, so the test can watch the jobs'
        // lifetime without touching freed memory.
        QList<QPointer<ScriptedJob>> jobs;
        QList<KeychainRequest> requests;
        // The store calls this function to get a job for a request, with 50 ms as its deadline.
        // The test keeps no ownership of the job; its deletion is part of what is checked.
        KeychainSecretStore store(QStringLiteral("Mirvalo"), 50ms, [&](const KeychainRequest& request) {
            auto* job = new ScriptedJob;
            jobs << job;
            requests << request;
            return job;
        });
        // Nobody finishes this job, so the read can end only through the deadline.
        const SecretRead read = QCoro::waitFor(store.read(QStringLiteral("m_session_token")));
        QCOMPARE(read.status, SecretRead::Status::Failed);
        QCOMPARE(read.error, QStringLiteral("timed out"));
        QCOMPARE(requests.first().key, QStringLiteral("m_session_token"));
        QVERIFY(jobs.first() && jobs.first()->started);
        // The storage may still call back into the job, so it stays until it ends.
        QTest::qWait(50);
        QVERIFY(jobs.first());
        QVERIFY(jobs.first()->abandoned());
        // Its late answer goes nowhere, and the job deletes itself.
        jobs.first()->finish(KeychainJob::Outcome::Ok, QStringLiteral("late-token"), {});
        // The deletion may come from a later turn of the event loop, so it is awaited and not
        // checked at once.
        QTRY_VERIFY(!jobs.first());

        // A job that answers in time is heard, and then deleted.
        auto written = store.write(QStringLiteral("m_session_token"), QStringLiteral("new-token"));
        // Waits until the second job exists before jobs.last() is used. The answer then has to
        // arrive within the store's 50 ms, so nothing slow belongs between here and finish().
        QTRY_COMPARE(jobs.size(), 2);
        QCOMPARE(requests.last().value, QStringLiteral("new-token"));
        jobs.last()->finish(KeychainJob::Outcome::Ok, {}, {});
        QVERIFY(QCoro::waitFor(written));
        QTRY_VERIFY(!jobs.last());
    }

    // However the awaited object ends, the wait ends, and always from the event loop, never inside
    // the signal or the destructor (the awaiting code must not run while its owner is half gone).
    void everyWaitOnAnObjectEnds_data() {
        QTest::addColumn<bool>("pause");
        QTest::addColumn<QString>("what");
        // Far longer than QTRY's wait, unless the limit is what ends it.
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<WaitEnd>("end");
        QTest::newRow("signal") << false << "signal" << 60000 << WaitEnd::signalled;
        QTest::newRow("limit") << false << "nothing" << 30 << WaitEnd::timedOut;
        QTest::newRow("sender destroyed") << false << "destroy" << 60000 << WaitEnd::gone;
        // A null sender can never signal, so the wait has to report `gone` at once and not sit out
        // its limit.
        QTest::newRow("no sender") << false << "none" << 60000 << WaitEnd::gone;
        QTest::newRow("pause passes") << true << "nothing" << 30 << WaitEnd::timedOut;
        QTest::newRow("pause, owner destroyed") << true << "destroy" << 60000 << WaitEnd::gone;
        // The pause ignores the beacon's signal: it is emitted straight away, yet the end is still
        // the 30 ms limit.
        QTest::newRow("pause, a signal does not end it") << true << "signal" << 30 << WaitEnd::timedOut;
    }
    void everyWaitOnAnObjectEnds() {
        QFETCH(bool, pause);
        QFETCH(QString, what);
        QFETCH(int, limitMs);
        QFETCH(WaitEnd, end);
        auto beacon = std::make_unique<Beacon>();
        bool resumed = false;
        // A QCoro::Task starts running when it is called, so the coroutine is already suspended in
        // its wait when the signal or the destruction below happens.
        auto task =
            awaitBeacon(what == QLatin1String("none") ? nullptr : beacon.get(), pause, Ms(limitMs), &resumed);
        if (what == QLatin1String("signal"))
            Q_EMIT beacon->rang(3);
        if (what == QLatin1String("destroy"))
            beacon.reset();
        // Checked before the event loop turns again. A signal or a destruction must not have
        // resumed the coroutine yet; only the null sender lets it run through inside the call
        // itself.
        QCOMPARE(resumed, what == QLatin1String("none"));
        QTRY_VERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task), end);
    }

    // When the event loop has stopped for good, endPendingWaits still lets the waits that ended go on.
    void pendingWaitsEndWithoutTheEventLoop() {
        auto beacon = std::make_unique<Beacon>();
        bool resumed = false;
        auto task = awaitBeacon(beacon.get(), false, 60s, &resumed);
        // Destroying the beacon ends the wait but leaves the coroutine suspended. No event loop
        // runs in this test, so only endPendingWaits() can resume it, and it does so before it
        // returns.
        beacon.reset();
        QVERIFY(!resumed);
        endPendingWaits();
        QVERIFY(resumed);
        QVERIFY(task.isReady());
    }

    // Bare names come only from the system's own folders, never from the current folder or PATH.
    void bareNamesResolveOnlyInTheSystemFolders() {
        QTemporaryDir dir;
        const QString planted = dir.filePath(QStringLiteral("netsh"));
        {
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\necho planted\n");
        }
        // The file has to be executable, otherwise a search through PATH would pass over it anyway
        // and the test would prove nothing.
        QFile::setPermissions(planted, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        const QString oldPath = qEnvironmentVariable("PATH");
        const QString oldDir = QDir::currentPath();
        qputenv("PATH", dir.path().toUtf8());
        QDir::setCurrent(dir.path());
        // All the lookups run before the folder and PATH are put back, and no check stands between
        // them: a failing QVERIFY or QCOMPARE returns at once and would leave both changed for the
        // tests that follow.
        const std::optional<QString> sh = resolveSystemProgram(QStringLiteral("sh"));
        const std::optional<QString> netsh = resolveSystemProgram(QStringLiteral("netsh"));
        // A name with a separator that is not a full path is refused too, even though the planted
        // file lies right there in the current folder.
        const std::optional<QString> relative = resolveSystemProgram(QStringLiteral("./netsh"));
        const std::optional<QString> parent = resolveSystemProgram(QStringLiteral("../bin/sh"));
        QDir::setCurrent(oldDir);
        qputenv("PATH", oldPath.toUtf8());
        QVERIFY(sh && sh->startsWith(QLatin1Char('/')) && !sh->startsWith(dir.path()));
        QCOMPARE(netsh, std::nullopt);
        QCOMPARE(relative, std::nullopt);
        QCOMPARE(parent, std::nullopt);
        QCOMPARE(resolveSystemProgram(planted),
                 std::optional<QString>(planted)); // the caller's own full path

        ProcessCommandRunner runner;
        const CommandResult refused =
            QCoro::waitFor(runner.run(QStringLiteral("./netsh"), {}, CommandOptions{5s}));
        QVERIFY(!refused.started);
        QVERIFY(!refused.error.isEmpty());
    }

    void powershellSetsTheSystemModulesAgain() {
        const QString modules = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\Modules");
        const QString query =
            QStringLiteral("(Get-NetAdapter -InterfaceIndex 7 -ErrorAction SilentlyContinue).Name");
        const QStringList args =
            powershellArguments({QStringLiteral("-NoProfile"), QStringLiteral("-Command"), query}, modules);
        // The module path is set inside the command text, in front of the query, not through a
        // further argument, so the count stays at three and only the item after -Command changes.
        QCOMPARE(args.size(), 3);
        QCOMPARE(args[0], QStringLiteral("-NoProfile"));
        QCOMPARE(args[2], QStringLiteral("$env:PSModulePath='") + modules + QStringLiteral("'; ") + query);
        // A quote in the folder cannot end the text early.
        QCOMPARE(powershellArguments({QStringLiteral("-Command"), QStringLiteral("x")},
                                     QStringLiteral("C:\\a'b"))[1],
                 QStringLiteral("$env:PSModulePath='C:\\a''b'; x"));
    }

    // What a process of the user sets in the client's environment reaches no child: not one that is
    // waited for, not one started detached (the installer after an update is one).
    void childrenSeeOnlyAnEnvironmentBuiltFromNothing() {
        QTemporaryDir dir;
        const QString planted[] = {QStringLiteral("COR_ENABLE_PROFILING"), QStringLiteral("COR_PROFILER"),
                                   QStringLiteral("COR_PROFILER_PATH"), QStringLiteral("MIRVALO_PLANTED"),
                                   QStringLiteral("LD_PRELOAD_PLANTED")};
        for (const QString& name : planted)
            qputenv(name.toUtf8(), dir.filePath(QStringLiteral("planted.dll")).toUtf8());
        const QByteArray oldPath = qgetenv("PATH");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // The planted folder goes in front of the old PATH, so a child that inherited it would
        // show a different PATH line from the expected one.
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
        qputenv("TMPDIR", dir.path().toUtf8());
        // The guard also runs when a failing check returns early, so the planted variables cannot
        // leak into later tests.
        const auto restore = qScopeGuard([&] {
            for (const QString& name : planted)
                qunsetenv(name.toUtf8());
            qputenv("PATH", oldPath);
            // A null value means that TMPDIR was not set before; it is then removed, since setting
            // it to an empty text would not be the same.
            oldTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmp);
        });
        const QString protectedDir = dir.filePath(QStringLiteral("protected"));
        QVERIFY(QDir().mkpath(protectedDir));
        ProcessCommandRunner runner([protectedDir] { return protectedDir; });
        const QString temp = QDir(protectedDir).filePath(QStringLiteral("temp"));
        // Listed in sorted order, because the output is sorted before the comparison: "TMP=" comes
        // before "TMPDIR=" since '=' sorts before 'D'.
        const QStringList want{QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                               QStringLiteral("TEMP=") + temp, QStringLiteral("TMP=") + temp,
                               QStringLiteral("TMPDIR=") + temp};

        // env is run directly, without a shell that could add variables of its own, so the whole
        // list can be compared and a single extra variable fails the test.
        const CommandResult waited = QCoro::waitFor(
            runner.run(QStringLiteral("env"), {}, CommandOptions{5s, CommandOptions::Encoding::Utf8}));
        QVERIFY2(waited.ok(), qPrintable(waited.error));
        QStringList seen = waited.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        seen.sort();
        QCOMPARE(seen, want);
        // The runner has to create the folder it names in TEMP, or children would be pointed at a
        // place that does not exist.
        QVERIFY(QFileInfo(temp).isDir());
        // Without a protected folder there is no temporary folder to name, so the three variables
        // are left out and not set to an empty path.
        QCOMPARE(childEnvironment(QString()).keys(), QStringList{QStringLiteral("PATH")});

        const QString written = dir.filePath(QStringLiteral("detached-env"));
        // The second "sh" becomes $0 and the path becomes $1. The output goes to a .part file that
        // is then renamed, so once the final name exists its content is complete.
        QVERIFY(runner.startDetached(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("env > \"$1.part\" && mv \"$1.part\" \"$1\""),
                                      QStringLiteral("sh"), written}));
        // A detached program gives no result to wait for, so the test polls for its file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(written), 10000);
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString detached = QString::fromUtf8(file.readAll());
        // Only the presence of each line is checked here, because the shell in between may add
        // variables of its own.
        for (const QString& line : want)
            QVERIFY2(detached.split(QLatin1Char('\n')).contains(line), qPrintable(line));
        for (const QString& name : planted)
            QVERIFY2(!detached.contains(name), qPrintable(name));
        // Looks for the planted value as well, in case it arrived under another name.
        QVERIFY(!detached.contains(dir.filePath(QStringLiteral("planted.dll"))));
    }

    // What is at the path before: nothing, a file, or a link to a file outside, which stays as it was.
    void replaceFileSwapsTheWholeFile_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new file") << QString() << QByteArray("{\"routes\":[]}");
        // Writing 5 bytes over the old 4096 without truncating would leave 4091 old bytes behind
        // them.
        QTest::newRow("over a longer file") << QStringLiteral("file") << QByteArray("short");
        // Empty content is a valid request: the result is an empty file, neither an error nor the
        // old content.
        QTest::newRow("empty content") << QStringLiteral("file") << QByteArray();
        QTest::newRow("over a link") << QStringLiteral("link") << QByteArray("interface ipv4\r\n");
    }
    void replaceFileSwapsTheWholeFile() {
        QFETCH(QString, before);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // The file gets a folder of its own, so the listing below shows whatever replaceFile
        // leaves beside it, while the link's target lies outside.
        const QString folder = dir.filePath(QStringLiteral("machine"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("journal.json"));
        const QString outside = dir.filePath(QStringLiteral("outside.txt"));
        const QByteArray old(4096, 'x');
        const auto put = [](const QString& where, const QByteArray& content) {
            QFile file(where);
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        };
        if (before == QLatin1String("file"))
            QVERIFY(put(path, old));
        if (before == QLatin1String("link")) {
            QVERIFY(put(outside, old));
            QVERIFY(QFile::link(outside, path));
        }
        // The returned value is the error, so std::nullopt means success.
        QCOMPARE(replaceFile(path, bytes), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QVERIFY(!QFileInfo(path).isSymLink());
        // Nothing of the step is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("journal.json")});
        // Writing through the link would have changed this file; only the link itself may be
        // replaced.
        if (before == QLatin1String("link")) {
            QFile target(outside);
            QVERIFY(target.open(QIODevice::ReadOnly));
            QCOMPARE(target.readAll(), old);
        }
    }

    void replaceFileInAMissingFolderFailsAndLeavesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone/journal.json"));
        // A missing parent folder is reported as an error and is not created: the listing below
        // would show "gone" if it were.
        QVERIFY(replaceFile(path, QByteArrayLiteral("x")).has_value());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    void shrunkTimingsKeepEveryFieldPositive() {
        // Even a factor of a million leaves the connect timeout at 1 ms and not at 0, while a much
        // longer period still keeps a value above that floor.
        const Timing t = Timing().shrunk(1'000'000);
        QCOMPARE(t.apiConnectTimeout, Ms(1));
        QCOMPARE(t.diagConsentPeriod, Ms(86));
        // A factor of zero must not divide by zero; the period checked here keeps its default.
        const Timing same = Timing().shrunk(0);
        QCOMPARE(same.updatePeriod, Timing().updatePeriod);
    }
};

// The Q_OBJECT classes are defined in this .cpp, so the moc output has to be included below, after
// their definitions.
MIRVALO_TEST_GUILESS_MAIN(TestSeams)
#include "test_seams.moc"
