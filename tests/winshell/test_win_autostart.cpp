// The autostart task: its definition byte for byte, the account, and the schtasks calls against a
// recording runner and the simulated Windows host.
#include "demo/simulated_windows_host.h"
#include "platform/oem_text.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "win32/oem_samples.h"
#include "winshell/win_autostart.h"
#include "winshell/win_autostart_rules.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QtTest>

Q_DECLARE_METATYPE(mirvalo::CommandResult)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// Holds the characters that XML escapes, blanks, Cyrillic and an emoji outside the basic plane,
// which takes two UTF-16 code units.
const QString kHostileAccount = QStringLiteral("ПК-Дом\\Ив&н <\"Ёж\"> ") + QString::fromUcs4(U"\U0001F600");
const QString kPathWithBlanks = QStringLiteral("C:\\Program Files\\Mirvalo VPN\\mirvalo.exe");

// Only the error is set, so the result keeps the defaults of a program that never ran; hung()
// differs by having started.
CommandResult notStarted() {
    CommandResult r;
    r.error = QStringLiteral("The system cannot find the file specified.");
    return r;
}

CommandResult hung() {
    CommandResult r;
    r.started = true;
    r.timedOut = true;
    r.error = QStringLiteral("timed out");
    return r;
}

// The initialisers build autostart before the constructor's body fills in the path, folder and
// pid, so the tests rely on WinAutostart reading them at the time of a call. Members are destroyed
// in reverse order, which keeps tp alive longer than the autostart that uses it.
struct Fixture {
    Fixture() {
        tp.system.exePath = kPathWithBlanks;
        tp.system.protDir = tp.dir.path();
        tp.system.pid = 777;
    }
    // The process id is part of the name: pid 777 gives mirv-autostart-777.xml. Native separators
    // are needed because the path is compared with the recorded command line.
    QString xmlFile() const { return QDir::toNativeSeparators(tp.dir.filePath("mirv-autostart-777.xml")); }
    bool leftovers() const { return !QDir(tp.dir.path()).entryList({"*.xml"}, QDir::Files).isEmpty(); }

    TestPlatform tp;
    std::unique_ptr<WinAutostart> autostart =
        std::make_unique<WinAutostart>(tp.commands, tp.system, tp.timing);
};

// The order of the members matters: autostart is initialised through at(), which already uses
// host, system and timing.
struct HostFixture {
    HostFixture() { system.protDir = dir.path(); }
    QTemporaryDir dir;
    SimulatedWindowsHost host;
    FakeSystemInfo system;
    Timing timing = Timing().shrunk(1000);
    std::unique_ptr<WinAutostart> autostart = at(kPathWithBlanks);
    // Changes the shared system as well, so an autostart built earlier also sees the new path. A
    // test that wants the old path back has to set it again.
    std::unique_ptr<WinAutostart> at(const QString& exe) {
        system.exePath = exe;
        return std::make_unique<WinAutostart>(host, system, timing);
    }
};

} // namespace

class TestWinAutostart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Compares with a stored file, so any change to the layout, escaping or encoding of the
    // definition fails here until the fixture is changed with it.
    void definitionIsByteExact() {
        QFile fixture(QStringLiteral(MIRVALO_SOURCE_DIR "/tests/winshell/fixtures/task_hostile.xml"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray expected = fixture.readAll();
        QCOMPARE(WinAutostart::utf16le(WinAutostart::taskXml(kPathWithBlanks, kHostileAccount)), expected);
    }

    void escapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "DEMO-PC\\demo"
                               << "DEMO-PC\\demo";
        // Text that looks escaped already is escaped once more, so that reading the XML gives back
        // the literal a&lt; and not a<.
        QTest::newRow("ampersand first") << "a&lt;"
                                         << "a&amp;lt;";
        // Catches a wrong order of replacements: with the ampersand done last, the leading < would
        // turn into &lt; and then into &amp;lt;.
        QTest::newRow("all four") << "<\"&\">"
                                  << "&lt;&quot;&amp;&quot;&gt;";
        QTest::newRow("apostrophe stays") << "O'Neil"
                                          << "O'Neil";
        // Characters beyond ASCII stay as they are, since the definition is written in UTF-16.
        QTest::newRow("cyrillic and emoji")
            << QString::fromUcs4(U"Ёж\U0001F600") << QString::fromUcs4(U"Ёж\U0001F600");
    }
    void escapes() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(escapeXml(text), escaped);
    }

    // The answer of whoami wins once it is trimmed. A failed, blank or missing answer falls back
    // to USERDOMAIN and USERNAME, joined by a backslash only when there is a domain.
    void account_data() {
        QTest::addColumn<CommandResult>("whoami");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("account");
        const auto out = [](int code, const QString& text) {
            return RecordingCommandRunner::exited(code, text);
        };
        QTest::newRow("whoami") << out(0, " pc\\ivan \r\n") << "PC"
                                << "env"
                                << "pc\\ivan";
        // The bytes of a Russian whoami that the Win32 check decodes with the system under Wine.
        const samples::OemSample& russian = samples::kOemSamples[0];
        // Both variables say "env", so a wrong fallback would show as env\env.
        QTest::newRow("Russian whoami")
            << out(0, decodeOem(QByteArray(russian.bytes.data(), qsizetype(russian.bytes.size())))) << "env"
            << "env" << QString::fromUtf8("ПК\\иван");
        // The output would be a usable account, but exit code 1 rules it out.
        QTest::newRow("whoami fails") << out(1, "pc\\ivan") << "OFFICE"
                                      << "anna"
                                      << "OFFICE\\anna";
        QTest::newRow("whoami silent") << out(0, "  \r\n") << "OFFICE"
                                       << "anna"
                                       << "OFFICE\\anna";
        QTest::newRow("whoami missing") << notStarted() << "OFFICE"
                                        << "anna"
                                        << "OFFICE\\anna";
        QTest::newRow("no domain") << notStarted() << ""
                                   << "anna"
                                   << "anna";
        // With no source left the account is empty, and enable() must still create the task.
        QTest::newRow("nothing") << hung() << ""
                                 << ""
                                 << "";
    }
    void account() {
        QFETCH(CommandResult, whoami);
        QFETCH(QString, domain);
        QFETCH(QString, user);
        QFETCH(QString, account);
        Fixture f;
        f.tp.commands.answer(QStringLiteral("whoami"), whoami);
        f.tp.system.env.insert(QStringLiteral("USERDOMAIN"), domain);
        f.tp.system.env.insert(QStringLiteral("USERNAME"), user);
        // The account is the one the created task runs as.
        QByteArray seen;
        // The file exists only while /Create runs, so its bytes have to be taken from inside the
        // runner.
        f.tp.commands.addRule([&](const RecordingCommandRunner::Call& call) -> std::optional<CommandResult> {
            if (call.arguments.value(0) == QLatin1String("/Create")) {
                QFile file(call.arguments.last());
                if (file.open(QIODevice::ReadOnly)) {
                    seen = file.readAll();
                }
            }
            // No answer from this rule: it only watches, and the runner goes on to its usual
            // result.
            return std::nullopt;
        });
        QVERIFY(QCoro::waitFor(f.autostart->enable()));
        QCOMPARE(seen, WinAutostart::utf16le(WinAutostart::taskXml(kPathWithBlanks, account)));
    }

    void enableWritesTheFileOnlyForCreate() {
        Fixture f;
        f.tp.commands.answer(QStringLiteral("whoami"), RecordingCommandRunner::exited(0, "PC\\anna\r\n"));
        QByteArray seen;
        f.tp.commands.addRule([&](const RecordingCommandRunner::Call& call) -> std::optional<CommandResult> {
            if (call.arguments.value(0) == QLatin1String("/Create")) {
                QFile file(call.arguments.last());
                if (file.open(QIODevice::ReadOnly)) {
                    seen = file.readAll();
                }
            }
            return std::nullopt;
        });
        QVERIFY(!QFile::exists(f.xmlFile()));
        QVERIFY(QCoro::waitFor(f.autostart->enable()));
        QVERIFY(QCoro::waitFor(f.autostart->isEnabled()));
        QVERIFY(QCoro::waitFor(f.autostart->disable()));
        QStringList lines;
        for (const auto& call : f.tp.commands.calls) {
            lines << call.line();
        }
        // The whole list is compared, so an additional command fails too: whoami is asked once, by
        // enable(), and not for the query or the deletion.
        QCOMPARE(lines, (QStringList{"whoami", "schtasks /Create /F /TN MirvaloAutostart /XML " + f.xmlFile(),
                                     "schtasks /Query /TN MirvaloAutostart",
                                     "schtasks /Delete /F /TN MirvaloAutostart"}));
        QCOMPARE(seen, WinAutostart::utf16le(WinAutostart::taskXml(kPathWithBlanks, "PC\\anna")));
        QVERIFY(!f.leftovers());
    }

    void failuresLeaveNothing_data() {
        QTest::addColumn<CommandResult>("create");
        QTest::newRow("schtasks missing") << notStarted();
        QTest::newRow("access denied")
            << RecordingCommandRunner::exited(1, {}, QStringLiteral("ERROR: Access is denied.\r\n"));
        QTest::newRow("hanging") << hung();
    }
    void failuresLeaveNothing() {
        QFETCH(CommandResult, create);
        Fixture f;
        // The answer is keyed by program, so /Create, /Query and /Delete all get the same failure
        // and each of the three calls must report false.
        f.tp.commands.answer(QStringLiteral("schtasks"), create);
        QVERIFY(!QCoro::waitFor(f.autostart->enable()));
        QVERIFY(!QCoro::waitFor(f.autostart->isEnabled()));
        QVERIFY(!QCoro::waitFor(f.autostart->disable()));
        QVERIFY(!f.leftovers());
    }

    // A file left by a run that died between writing and deleting it is replaced, not reused.
    // A link there is removed itself: what it points to is never written.
    void leftoverFileIsReplaced_data() {
        QTest::addColumn<bool>("asLink");
        QTest::newRow("stale file") << false;
        QTest::newRow("link to a file elsewhere") << true;
    }
    void leftoverFileIsReplaced() {
        QFETCH(bool, asLink);
        Fixture f;
        QTemporaryDir elsewhere;
        // For the link case the old content lies in another folder and only a link to it sits at
        // the XML path; otherwise the old file is at that path itself.
        const QString target = asLink ? elsewhere.filePath(QStringLiteral("system.ini")) : f.xmlFile();
        QFile stale(target);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        if (asLink) {
            QVERIFY(QFile::link(target, f.xmlFile()));
        }
        QVERIFY(QCoro::waitFor(f.autostart->enable()));
        QVERIFY(!f.leftovers());
        QVERIFY(!QFileInfo(f.xmlFile()).isSymLink());
        if (asLink) {
            // Reads the link's target again: had enable() written through the link, "stale" would
            // be gone.
            QVERIFY(stale.open(QIODevice::ReadOnly));
            QCOMPARE(stale.readAll(), QByteArray("stale"));
        }
    }

    // Without the protected folder the definition goes nowhere else, least of all the temporary folder.
    void withoutAProtectedFolderNothingIsWritten() {
        Fixture f;
        f.tp.system.protDir.clear();
        QVERIFY(!QCoro::waitFor(f.autostart->enable()));
        // Other commands such as whoami may still run; only creating the task is ruled out.
        for (const auto& call : f.tp.commands.calls) {
            QVERIFY2(call.arguments.value(0) != QLatin1String("/Create"), qPrintable(call.line()));
        }
        // QDir::System adds dangling links and special files, which QDir::Files alone would not
        // list.
        QVERIFY(QDir(f.tp.system.tmpDir).entryList({"*.xml"}, QDir::Files | QDir::System).isEmpty());
    }

    // The simulated host reads the file as Windows does and keeps what the task runs.
    void hostileAccountParsesBack() {
        HostFixture f;
        f.host.account = kHostileAccount;
        QVERIFY(QCoro::waitFor(f.autostart->enable()));
        QVERIFY(QCoro::waitFor(f.autostart->enable())); // replaced, not refused
        // The emoji comes back as two question marks, one for each of its UTF-16 code units.
        const SimulatedTaskScheduler::Task task = f.host.scheduler.tasks.value(WinAutostart::kTaskName);
        // whoami goes through the OEM page, which has no emoji; the rest comes back intact.
        QCOMPARE(task.userId, QStringLiteral("ПК-Дом\\Ив&н <\"Ёж\"> ??"));
        // The path contains blanks, so the command is stored in quotes and the argument is kept
        // apart from it.
        QCOMPARE(task.command, "\"" + kPathWithBlanks + "\"");
        QCOMPARE(task.arguments, QStringLiteral("--minimized"));
        QVERIFY(QCoro::waitFor(f.autostart->isEnabled()));
        QVERIFY(QCoro::waitFor(f.autostart->disable()));
        QVERIFY(!QCoro::waitFor(f.autostart->isEnabled()));
        QVERIFY(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Checks the simulated scheduler itself: the tests that use the host prove little unless it
    // refuses malformed definitions.
    void definitionReading_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        const QString task =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task><Actions><Exec>"
                           "<Command>\"C:\\ü.exe\"</Command></Exec></Actions></Task>\n");
        // size() counts code units, hence two bytes for each. The bytes come in the machine's own
        // order, which fits the FF FE mark on little-endian machines.
        const QByteArray utf16(reinterpret_cast<const char*>(task.utf16()), task.size() * 2);
        QTest::newRow("utf-16 with mark") << QByteArray("\xFF\xFE") + utf16 << true;
        QTest::newRow("utf-8 declaring utf-16") << task.toUtf8() << false;
        QTest::newRow("utf-16 without mark") << utf16 << false;
        // One byte less leaves half a code unit at the end.
        QTest::newRow("cut in a code unit") << QByteArray("\xFF\xFE") + utf16.chopped(1) << false;
        const QString open = QStringLiteral("<Task><Actions>");
        QTest::newRow("not well-formed")
            << QByteArray("\xFF\xFE") +
                   QByteArray(reinterpret_cast<const char*>(open.utf16()), open.size() * 2)
            << false;
        // 0xD83D is the first half of a surrogate pair; without its second half it is no character
        // and not allowed in XML.
        const QString lone =
            QStringLiteral("<Task><Description>") + QChar(0xD83D) + QStringLiteral("</Description></Task>");
        QTest::newRow("lone surrogate")
            << QByteArray("\xFF\xFE") +
                   QByteArray(reinterpret_cast<const char*>(lone.utf16()), lone.size() * 2)
            << false;
    }
    void definitionReading() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QString error;
        const auto task = SimulatedTaskScheduler::readDefinition(bytes, &error);
        QCOMPARE(task.has_value(), accepted);
        QCOMPARE(error, accepted ? QString() : QStringLiteral("ERROR: The task XML is malformed.\r\n"));
        if (accepted) {
            QCOMPARE(task->command, QStringLiteral("\"C:\\ü.exe\""));
        }
    }

    // Only a task for another executable is replaced. Paths that differ in case alone count as the
    // same, and where there is no task none is created, so autostart that is off stays off.
    void staleTaskIsCreatedAgain_data() {
        QTest::addColumn<QString>("taskExe");
        QTest::addColumn<bool>("recreated");
        QTest::newRow("moved executable") << "C:\\Old Place\\mirvalo.exe" << true;
        QTest::newRow("this executable") << kPathWithBlanks << false;
        QTest::newRow("other case") << kPathWithBlanks.toUpper() << false;
        QTest::newRow("no task") << QString() << false;
    }
    void staleTaskIsCreatedAgain() {
        QFETCH(QString, taskExe);
        QFETCH(bool, recreated);
        HostFixture f;
        if (!taskExe.isEmpty()) {
            QVERIFY(QCoro::waitFor(f.at(taskExe)->enable()));
            // at() left the old path in the shared system; setting the current one plays a client
            // that was moved after the task was created.
            f.system.exePath = kPathWithBlanks;
        }
        QCOMPARE(QCoro::waitFor(f.autostart->refreshIfStale()), recreated);
        const auto tasks = f.host.scheduler.tasks;
        QCOMPARE(tasks.contains(WinAutostart::kTaskName), !taskExe.isEmpty());
        if (!taskExe.isEmpty()) {
            // In the "other case" row the task must keep its upper-case path, which shows that it
            // was left alone and not rewritten.
            QCOMPARE(tasks.value(WinAutostart::kTaskName).command,
                     "\"" + (recreated ? kPathWithBlanks : taskExe) + "\"");
        }
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWinAutostart)
#include "test_win_autostart.moc"
