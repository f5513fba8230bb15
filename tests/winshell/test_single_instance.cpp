// One client per account and profile, with real processes: a second start raises the first and
// ends, two at once make one owner, a killed owner blocks nothing, a silent owner fails the second;
// the lock and channel live in the protected folder, so what a process of the user holds or answers
// in the profile or under the old predictable name stops nothing.
#include "support/test_main.h"
#include "winshell/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace mirvalo;

namespace {

// Runs the helper program as real processes that contend for one key in a shared temporary folder,
// and judges them by their printed lines and exit codes. A Start launches one helper, says()
// gathers its output until a line turns up, and exitCode() waits for its end. Most tests wait for
// "owner" before the next start, since an owner that is not mute prints it only once it listens;
// the race test leaves that wait out on purpose.
const QString kHelper = QStringLiteral(MIRVALO_INSTANCE_HELPER);

struct Start {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray out;

    void begin(const QString& folder, const QString& key, const QString& mode = QStringLiteral("show")) {
        process->start(kHelper, {folder, key, mode});
    }
    // Output arrives in pieces, so it is gathered in out and compared by whole lines: "own"
    // followed later by "er\n" matches only once the line is complete. Lines seen earlier stay in
    // out and still match.
    bool says(const QByteArray& line) {
        return QTest::qWaitFor(
            [&] {
                out += process->readAllStandardOutput();
                return out.split('\n').contains(line);
            },
            10000);
    }
    // The exit code once it ended; -1 when it did not within the wait.
    int exitCode() {
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(10000)) {
            return -1;
        }
        out += process->readAllStandardOutput();
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    // An owner runs its event loop until killed, so a test that returns early from a failed check
    // still ends its processes here.
    ~Start() {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // The folder's path is part of the key, which keeps parallel runs of this test apart; the name
    // keeps its tests apart.
    QString key(const char* name) {
        return SingleInstance::keyFor(QStringLiteral("PC\\test"), QString::fromLatin1(name) + _dir.path());
    }

private Q_SLOTS:
    void keysKeepProfilesApart() {
        const QString own = SingleInstance::keyFor(QStringLiteral("PC\\anna"), QString());
        QCOMPARE(own, SingleInstance::keyFor(QStringLiteral("PC\\anna"), QString()));
        QVERIFY(own !=
                SingleInstance::keyFor(QStringLiteral("PC\\anna"), QStringLiteral("demo:/x/settings.ini")));
        QVERIFY(own != SingleInstance::keyFor(QStringLiteral("PC\\boris"), QString()));
        QCOMPARE(own.size(), 16);
    }

    void secondStartRaisesTheFirst() {
        Start first;
        first.begin(_dir.path(), key("raise"));
        QVERIFY(first.says("owner"));
        Start second;
        second.begin(_dir.path(), key("raise"));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.says("shown"));
        // Started minimised, a second start asks for nothing.
        Start quiet;
        quiet.begin(_dir.path(), key("raise"), QStringLiteral("quiet"));
        QCOMPARE(quiet.exitCode(), 0);
        QCOMPARE(first.out.count("shown"), 1);
        QCOMPARE(first.process->state(), QProcess::Running);
    }

    void simultaneousStartsMakeOneOwner() {
        Start a;
        Start b;
        a.begin(_dir.path(), key("race"));
        b.begin(_dir.path(), key("race"));
        // Either process may win, so the test waits for the first to end and takes the other as
        // the owner.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return a.process->state() == QProcess::NotRunning ||
                       b.process->state() == QProcess::NotRunning;
            },
            10000));
        Start& ended = a.process->state() == QProcess::NotRunning ? a : b;
        Start& owner = &ended == &a ? b : a;
        QCOMPARE(ended.exitCode(), 0);
        QVERIFY(owner.says("owner"));
        QVERIFY(owner.says("shown"));
    }

    void killedOwnerBlocksNothing() {
        Start first;
        first.begin(_dir.path(), key("killed"));
        QVERIFY(first.says("owner"));
        // A kill leaves the owner no chance to clean up after itself; the third start then proves
        // that the new owner listens as well as holds the lock.
        first.process->kill();
        first.process->waitForFinished(5000);
        Start next;
        next.begin(_dir.path(), key("killed"));
        QVERIFY(next.says("owner"));
        Start third;
        third.begin(_dir.path(), key("killed"));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(next.says("shown"));
    }

    void silentOwnerFailsTheSecond() {
        Start mute;
        mute.begin(_dir.path(), key("mute"), QStringLiteral("mute"));
        QVERIFY(mute.says("owner"));
        Start second;
        second.begin(_dir.path(), key("mute"));
        QCOMPARE(second.exitCode(), 1);
    }

    void otherBytesAreIgnored() {
        Start first;
        first.begin(_dir.path(), key("bytes"));
        QVERIFY(first.says("owner"));
        QLocalSocket socket;
        socket.connectToServer(SingleInstance(_dir.path(), key("bytes")).channelName());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("shout\n");
        QVERIFY(socket.waitForDisconnected(5000));
        QVERIFY(socket.readAll().isEmpty());
        QVERIFY(!first.out.contains("shown"));
        QCOMPARE(first.process->state(), QProcess::Running);
    }

    void lockAndChannelLiveInTheProtectedFolder() {
        const SingleInstance instance(_dir.path(), key("where"));
        QCOMPARE(QFileInfo(instance.lockFile()).absolutePath(), _dir.path());
        QCOMPARE(QFileInfo(instance.channelName()).absolutePath(), _dir.path());
    }

    // A process of the user holds the lock where it used to be (the profile) and answers "ok" on the
    // old predictable name: the client starts as the owner all the same, and a second start reaches it.
    void whatTheUserPlantsInTheProfileStopsNothing() {
        QTemporaryDir profile;
        QLockFile planted(profile.filePath(QStringLiteral("instance-%1.lock").arg(key("planted"))));
        QVERIFY(planted.tryLock(0));
        QLocalServer squatter;
        QLocalServer::removeServer(QStringLiteral("mirvalo-") + key("planted"));
        QVERIFY(squatter.listen(QStringLiteral("mirvalo-") + key("planted")));
        int asked = 0;
        QObject::connect(&squatter, &QLocalServer::newConnection, &squatter, [&] {
            while (QLocalSocket* s = squatter.nextPendingConnection()) {
                ++asked;
                s->write("ok\n");
            }
        });
        Start first;
        first.begin(_dir.path(), key("planted"));
        QVERIFY(first.says("owner"));
        Start second;
        second.begin(_dir.path(), key("planted"));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.says("shown"));
        QCOMPARE(asked, 0);
    }

    // A channel that another process left listening in the protected folder: the owner replaces it,
    // says so, and second starts reach the owner, never the one left behind.
    void aChannelLeftBehindIsReplacedAndLogged() {
        const SingleInstance instance(_dir.path(), key("left"));
        QLocalServer left;
        QVERIFY(left.listen(instance.channelName()));
        Start first;
        first.begin(_dir.path(), key("left"));
        QVERIFY(first.says("owner"));
        QVERIFY(first.out.contains("log: a channel was left at " + instance.channelName().toUtf8()));
        Start second;
        second.begin(_dir.path(), key("left"));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.says("shown"));
        QVERIFY(!left.hasPendingConnections());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
