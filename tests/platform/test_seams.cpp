// The real implementations behind the seams that this machine can run.
#include "platform/command_runner.h"
#include "platform/settings_store.h"
#include "platform/timing.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirvalo;

class TestSeams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsRoundTripAcrossInstances() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.ini"));
        {
            SettingsStore s(file);
            QVERIFY(s.setString(QStringLiteral("m_text"), QStringLiteral("Привет, \"мир\"")));
            QVERIFY(s.setInteger(QStringLiteral("m_int"), 1767225600000));
            QVERIFY(s.setBoolean(QStringLiteral("m_bool"), true));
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
    }

    void argumentsAreNeverInterpretedByAShell() {
        ProcessCommandRunner runner;
        const QString tricky = QStringLiteral("a; echo injected $(id) `id` | cat > /tmp/x");
        const CommandResult r =
            QCoro::waitFor(runner.run(QStringLiteral("printf"), {QStringLiteral("%s"), tricky},
                                      CommandOptions{5s, CommandOptions::Encoding::Utf8}));
        QVERIFY(r.ok());
        QCOMPARE(r.out, tricky);
    }

    void failuresAreValues() {
        ProcessCommandRunner runner;
        const CommandResult missing =
            QCoro::waitFor(runner.run(QStringLiteral("/nonexistent/program"), {}, {}));
        QVERIFY(!missing.started);
        QVERIFY(!missing.ok());

        const CommandResult failed = QCoro::waitFor(runner.run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo err >&2; exit 3")}, {}));
        QCOMPARE(failed.exitCode, 3);
        QCOMPARE(failed.err.trimmed(), QStringLiteral("err"));

        const CommandResult slow =
            QCoro::waitFor(runner.run(QStringLiteral("sleep"), {QStringLiteral("5")}, CommandOptions{100ms}));
        QVERIFY(slow.timedOut);
        QVERIFY(!slow.ok());
    }

    void shrunkTimingsKeepEveryFieldPositive() {
        const Timing t = Timing().shrunk(1'000'000);
        QCOMPARE(t.apiConnectTimeout, Ms(1));
        QCOMPARE(t.diagConsentPeriod, Ms(86));
        const Timing same = Timing().shrunk(0);
        QCOMPARE(same.updatePeriod, Timing().updatePeriod);
    }
};

QTEST_GUILESS_MAIN(TestSeams)
#include "test_seams.moc"
