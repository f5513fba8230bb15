// The installer download and start: only a whole file, with the expected hash and the maker's
// signature, ever runs; every failure leaves no file and one diagnostic line. Over TLS on 127.0.0.1.
#include "demo/demo_code_signing.h"
#include "demo/local_http_server.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "update/code_signature.h"
#include "update/update_check.h"
#include "update/updater.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslKey>
#include <QtTest>

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// The tests sign with this name and the platform expects the same one, so a changed name must
// reach both through this constant.
const QString kPublisher = QStringLiteral("Mirvalo Demo Publisher");
const QString kVersion = QStringLiteral("1.10.0");
// The last part has to be the installer name that belongs to kVersion, since info() and faults()
// key assets and digests by that name.
const QString kAssetPath = QStringLiteral("/dl/Mirvalo-Setup-1.10.0.exe");

QSslConfiguration serverTls() {
    const QString dir = QStringLiteral(MIRVALO_TEST_CERTS_DIR "/");
    QFile cert(dir + QStringLiteral("server.pem"));
    QFile key(dir + QStringLiteral("server.key"));
    cert.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(cert.readAll()));
    // The key is read as PEM and as RSA; a key file of another kind would give a null key and no
    // handshake.
    conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    // This is the server's side: it asks the client for no certificate. It does not loosen how the
    // client checks the server.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    return conf;
}

// The fixed seed makes the bytes repeat: equal sizes give equal content, and a smaller size gives
// the start of a larger one. The bytes built in faults_data() are thus the same as World's
// installer.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& b : bytes) {
        b = char(generator.bounded(256));
    }
    return bytes;
}

// Lower-case hex, the form in which UpdateInfo holds its digests.
QString sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

LocalReply binary(const QByteArray& body) {
    LocalReply reply;
    reply.body = body;
    reply.contentType = "application/octet-stream";
    return reply;
}

// The updater over a TLS release host with a signed installer, recording what it did.
struct World {
    // The order matters. The host must listen before its address goes into the endpoints, and the
    // endpoints must be complete before the signature check is made. The hooks capture this, so a
    // World must stay where it was built.
    World() {
        tp.timing.updateConnectTimeout = 5s;
        tp.timing.updateReceiveTimeout = 5s;
        tp.timing.updateCheckLimit = 10s;
        // Short, so that the stalled-server row ends quickly.
        tp.timing.updateDownloadReceiveTimeout = 400ms;
        tp.system.version = QStringLiteral("1.2.0");
        host.listen(0, serverTls());
        tp.endpoints.extraCaCertificates =
            QSslCertificate::fromPath(QStringLiteral(MIRVALO_TEST_CERTS_DIR "/ca.pem"));
        // World sets no route for the feed or the listing. The check that run() makes therefore
        // finds nothing newer, and the release passed in is used unless a test adds a feed.
        tp.endpoints.releaseFeed = QUrl(host.origin() + QStringLiteral("/vpnapi/dl/latest"));
        tp.endpoints.releaseListing = QUrl(host.origin() + QStringLiteral("/repos/mirvalo/desktop/releases"));
        tp.endpoints.codeSignPublisher = kPublisher;
        tp.endpoints.codeSignIssuer = DemoCodeSigning::kRootName;
        tp.endpoints.codeSignAnchors = {signing->root()};
        // The default is a good file with a good signature. A test that wants something else
        // serves again, and the later route takes over.
        serve(installer, signed_(installer));
        // Made after the endpoints they read.
        signature = systemCodeSignature(tp.platform());
        updater = std::make_unique<Updater>(
            tp.platform(), check, *signature,
            Updater::Hooks{
                [this] { events << QStringLiteral("tray removed"); },
                [this](int code) { events << QStringLiteral("quit %1").arg(code); },
                [this](const QString& line) { log << line; },
                [this](const QString& version) { events << QStringLiteral("installing ") + version; },
                [this](const QString& version, const QString& signer) {
                    refusals << version + QStringLiteral(" by ") + signer;
                }});
    }

    // The maker's signature over `bytes`, vouching for the installer's own `version`.
    QByteArray signed_(const QByteArray& bytes, const QString& version = kVersion) const {
        // The first flag asks for the trusted root and the second for a code-signing certificate;
        // faults() turns off one at a time.
        return signing->sign(bytes, kPublisher, true, true, version);
    }

    // The updater looks for the signature at the installer's address with ".sig" added, so the two
    // are always routed together.
    void serve(const LocalReply& file, const QByteArray& signature) {
        host.route("GET", kAssetPath, file);
        host.route("GET", kAssetPath + QStringLiteral(".sig"), binary(signature));
    }
    void serve(const QByteArray& file, const QByteArray& signature) { serve(binary(file), signature); }

    UpdateInfo info() const {
        UpdateInfo i;
        i.version = kVersion;
        i.htmlUrl = host.origin() + QStringLiteral("/releases/1.10.0");
        i.downloadPage = host.origin() + QStringLiteral("/dl/");
        i.assets.insert(QStringLiteral("Mirvalo-Setup-1.10.0.exe"), host.origin() + kAssetPath);
        // The digest belongs to World's own installer. A test that serves other bytes has to
        // replace it, or the hash check fails before the case it is after.
        i.digests.insert(QStringLiteral("Mirvalo-Setup-1.10.0.exe"), sha(installer));
        return i;
    }

    // Runs one whole update and waits for its outcome. The step before the installer notes how
    // many programs have been started by then, so the expected text "disconnect with 0 started"
    // proves that the disconnect comes first.
    UpdateOutcome run(const UpdateInfo& release) {
        auto before = [this]() -> QCoro::Task<void> {
            events << QStringLiteral("disconnect with %1 started").arg(tp.commands.calls.size());
            // Makes the lambda a coroutine, as its Task return type needs, though it waits for
            // nothing.
            co_return;
        };
        return QCoro::waitFor(updater->run(release, before, [this](double p) { progress << p; }));
    }

    QString target() const { return updater->installerPath(kVersion); }
    // Both names count: the finished file and the part file used while downloading. Both are for
    // kVersion only.
    bool nothingLeft() const {
        return !QFile::exists(target()) && !QFile::exists(InstallerDownload::partPath(target()));
    }

    TestPlatform tp;
    LocalHttpServer host;
    std::optional<DemoCodeSigning> signing = DemoCodeSigning::make();
    // Two MiB and 17 bytes, comfortably above the 900 KB that faults_data() expects to be turned
    // away as too small.
    QByteArray installer = randomBytes(2 * 1024 * 1024 + 17);
    UpdateCheck check{tp.platform()};
    std::unique_ptr<CodeSignature> signature;
    QStringList events;
    QStringList refusals;
    QStringList log;
    QList<double> progress;
    // Declared last and so destroyed first, while the check, the signature and the lists its hooks
    // write to still exist. It holds the signature by reference.
    std::unique_ptr<Updater> updater;
};

// What faults() changes besides the reply and the signature.
enum class Setup {
    None,
    DiskFull,
    Leftover,
    HttpAsset,
    NoProtectedFolder,
    NoDigest,
    OtherIssuer,
    RunningIsOffered
};

} // namespace

// These stand after the unnamed namespace because the macro has to be used at global scope.
Q_DECLARE_METATYPE(LocalReply)
Q_DECLARE_METATYPE(Setup)

class TestUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The installer's own version (as its signature vouches) is the offered one or newer.
    void installs_data() {
        QTest::addColumn<QString>("own");
        QTest::newRow("the offered version") << kVersion;
        QTest::newRow("newer than offered") << QStringLiteral("1.10.1");
    }
    void installs() {
        QFETCH(QString, own);
        World w;
        // Only the version inside the signature changes; the file name and the offered version
        // stay 1.10.0.
        w.serve(w.installer, w.signed_(w.installer, own));
        QCOMPARE(w.run(w.info()), UpdateOutcome::installing);
        QCOMPARE(w.tp.commands.calls.size(), 1);
        const auto& start = w.tp.commands.calls.first();
        // Detached, so the installer goes on running after the client has quit.
        QVERIFY(start.detached);
        QCOMPARE(start.program, QDir::toNativeSeparators(w.target()));
        QCOMPARE(start.arguments, QStringList({"/SILENT", "/SP-", "/SUPPRESSMSGBOXES", "/NORESTART"}));
        // This order is the point of the test. The connection is taken down while no installer is
        // running yet, and the tray icon and the client go only after the start. If the start
        // fails, the client is still there, as installerThatDoesNotStartFails() shows.
        QCOMPARE(w.events,
                 QStringList({"installing 1.10.0", "disconnect with 0 started", "tray removed", "quit 0"}));
        QVERIFY(w.refusals.isEmpty());
        // The file started is the one downloaded, in the folder only administrators write.
        QVERIFY(w.target().startsWith(w.tp.system.protDir));
        QFile file(w.target());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), w.installer);
        // The finished file has taken the place of the part file, so no second copy remains.
        QVERIFY(!QFile::exists(InstallerDownload::partPath(w.target())));
        // Progress: rising, at most once per percent, ending whole.
        QVERIFY(!w.progress.isEmpty() && w.progress.size() <= 101);
        QVERIFY(std::is_sorted(w.progress.begin(), w.progress.end()));
        QCOMPARE(w.progress.last(), 1.0);
    }

    void faults_data() {
        QTest::addColumn<LocalReply>("file");
        // 0 the maker's, 1 another publisher, 2 another root, 3 not for code signing, 4 none, 5 of
        // other bytes; the maker's vouching for 6 a version older than offered, 8 none.
        QTest::addColumn<int>("signature");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("outcome");
        // Failed covers a file that could not be fetched or tied to the release; refused covers a
        // file that arrived whole but whose signature or version is not accepted. Both are stored
        // as int to fit the outcome column.
        const int failed = int(UpdateOutcome::failed);
        const int refused = int(UpdateOutcome::refused);
        const QByteArray bytes = randomBytes(2 * 1024 * 1024 + 17);
        const LocalReply whole = binary(bytes);
        LocalReply half = whole;
        // The route gives the same cut reply each time, so the one resume is cut as well and the
        // download ends as a failure.
        half.fault = LocalReply::Fault::HalfBody;
        LocalReply chunked = whole;
        chunked.fault = LocalReply::Fault::CutChunked;
        LocalReply stalled = whole;
        stalled.fault = LocalReply::Fault::Stall;
        QTest::newRow("short of Content-Length") << half << 0 << Setup::None << "cut off" << failed;
        QTest::newRow("cut without a length") << chunked << 0 << Setup::None << "cut off" << failed;
        // 900 * 1024 is 921600 bytes. Its hash and signature are right, because faults() makes
        // them from the bytes served, so size alone turns it away.
        QTest::newRow("900 KB") << binary(bytes.left(900 * 1024)) << 0 << Setup::None << "too small"
                                << failed;
        QTest::newRow("stalled server") << stalled << 0 << Setup::None << "stopped sending" << failed;
        LocalReply offHttps = LocalReply::json("{}", 302);
        // The redirect leads from https to plain http and must not be followed; the reason checks
        // for Qt's own error text.
        offHttps.headers = {{"Location", "http://127.0.0.1:1/dl/Mirvalo-Setup-1.10.0.exe"}};
        QTest::newRow("redirect off https")
            << offHttps << 0 << Setup::None << "no answer: Insecure redirect" << failed;
        QTest::newRow("HTTP 404") << LocalReply::json("{}", 404) << 0 << Setup::None << "HTTP 404" << failed;
        QTest::newRow("disk full") << whole << 0 << Setup::DiskFull << "cannot write" << failed;
        QTest::newRow("another publisher")
            << whole << 1 << Setup::None << "signed by \"Someone Else\"" << refused;
        QTest::newRow("another root") << whole << 2 << Setup::None << "not trusted" << refused;
        QTest::newRow("not a code-signing certificate")
            << whole << 3 << Setup::None << "code-signing" << refused;
        QTest::newRow("unsigned") << whole << 4 << Setup::None << "no signature" << refused;
        // The leftover has the right hash, so it is taken instead of a download. Signature 5
        // covers other bytes, so the file is then refused and removed.
        QTest::newRow("leftover with a bad signature")
            << whole << 5 << Setup::Leftover << "does not match" << refused;
        QTest::newRow("http asset") << whole << 0 << Setup::HttpAsset << "not https" << failed;
        QTest::newRow("no protected folder")
            << whole << 0 << Setup::NoProtectedFolder << "protected folder" << failed;
        QTest::newRow("no SHA-256 in the feed") << whole << 0 << Setup::NoDigest << "no SHA-256" << failed;
        QTest::newRow("a certificate of that name from another authority")
            << whole << 0 << Setup::OtherIssuer << "issued by" << refused;
        QTest::newRow("installer older than offered") << whole << 6 << Setup::None << "older than" << refused;
        // The installer is 1.10.0, just as offered, but this setup makes 1.10.0 the running
        // version too, and an equal version is not newer.
        QTest::newRow("installer no newer than the running client")
            << whole << 0 << Setup::RunningIsOffered << "not newer than the running" << refused;
        QTest::newRow("installer naming no version") << whole << 8 << Setup::None << "no version" << refused;
    }
    void faults() {
        QFETCH(LocalReply, file);
        QFETCH(int, signature);
        QFETCH(Setup, setup);
        QFETCH(QString, reason);
        QFETCH(int, outcome);
        World w;
        const QByteArray& content = file.body;
        // The position in this array is the number in the signature column, so entries may be
        // added only at the end, or the table has to change with them.
        const QByteArray signatures[] = {
            w.signed_(content),
            w.signing->sign(content, QStringLiteral("Someone Else"), true, true, kVersion),
            w.signing->sign(content, kPublisher, false, true, kVersion),
            w.signing->sign(content, kPublisher, true, false, kVersion),
            QByteArray(),
            w.signed_(content + QByteArray("tampered")),
            w.signed_(content, QStringLiteral("1.9.9")),
            QByteArray(),
            w.signed_(content, QString()),
        };
        w.serve(file, signatures[signature]);
        // An empty body is still an answer; the 404 makes the signature really absent.
        if (signature == 4) {
            w.host.route("GET", kAssetPath + QStringLiteral(".sig"), LocalReply::json("{}", 404));
        }
        UpdateInfo release = w.info();
        // The digest always fits what is served, so a row cannot fail on the hash by accident. A
        // wrong hash has its own test below.
        release.digests.insert(release.installerName(), sha(content));
        switch (setup) {
        case Setup::DiskFull:
            // The part file is made a link to /dev/full, where Linux fails each write as if the
            // disk were full. QFile::exists() follows links, so nothingLeft() later holds only if
            // the link itself is gone.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), InstallerDownload::partPath(w.target())));
            break;
        // The braces close the file before the update runs, so its content is written out by then.
        case Setup::Leftover: {
            QFile leftover(w.target());
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write(content);
            break;
        }
        case Setup::HttpAsset:
            release.assets.insert(release.installerName(), QStringLiteral("http://127.0.0.1:1") + kAssetPath);
            break;
        case Setup::NoProtectedFolder:
            // With no folder there is no path for a leftover, which is why the check further down
            // skips nothingLeft() in this case.
            w.tp.system.protDir.clear();
            break;
        case Setup::NoDigest:
            release.digests.clear();
            break;
        case Setup::RunningIsOffered:
            // Set after the updater was made; it works because the running version is read during
            // the update.
            w.tp.system.version = kVersion; // a mandatory move to the version already running
            break;
        case Setup::OtherIssuer:
            w.tp.endpoints.codeSignIssuer = QStringLiteral("Another Authority CA");
            // The signature check read the issuer when it was made, so it has to be made again,
            // and the updater with it because it refers to the old one. The new updater has no
            // hooks, which is why the log and refusal checks below leave this setup out.
            w.signature = systemCodeSignature(w.tp.platform());
            w.updater = std::make_unique<Updater>(w.tp.platform(), w.check, *w.signature, Updater::Hooks{});
            break;
        case Setup::None:
            break;
        }
        QCOMPARE(int(w.run(release)), outcome);
        if (setup == Setup::NoDigest) {
            QVERIFY(w.host.requestsTo(kAssetPath).isEmpty()); // nothing fetched that could not be tied
        }
        QVERIFY(w.tp.commands.calls.isEmpty());
        // Not even the announcement or the disconnect took place, so a bad installer costs the
        // user no connection.
        QVERIFY(w.events.isEmpty());
        QVERIFY(w.tp.system.protDir.isEmpty() || w.nothingLeft());
        if (setup != Setup::OtherIssuer) {
            // Exactly one line per failure, and it must name the cause the row expects, so that a
            // row cannot pass by failing for another reason.
            QCOMPARE(w.log.size(), 1);
            QVERIFY2(w.log.first().contains(reason), qPrintable(w.log.first()));
        }
        // A refusal is reported through its own hook only when the outcome is refused; a plain
        // failure leaves that list empty.
        QCOMPARE(w.refusals.size(),
                 outcome == int(UpdateOutcome::refused) && setup != Setup::OtherIssuer ? 1 : 0);
        if (setup == Setup::Leftover) {
            QVERIFY(w.host.requestsTo(kAssetPath).isEmpty()); // reused, then refused
        }
    }

    // A server that keeps sending a little keeps the receive time-out from firing; the whole
    // download's deadline (floor + size at the least rate) ends it, leaving nothing.
    void aTricklingDownloadEnds() {
        World w;
        LocalReply drip = binary(w.installer);
        drip.fault = LocalReply::Fault::Drip;
        // 512 bytes every 20 ms is 25600 bytes a second, so the 2097169 bytes would take about 82
        // seconds.
        drip.dripBytes = 512;
        drip.delayMs = 20;
        w.host.route("GET", kAssetPath, drip);
        // Calls the download directly instead of going through the Updater, so that the floor and
        // the least rate can be made small enough for a test.
        InstallerDownload job;
        job.url = QUrl(w.host.origin() + kAssetPath);
        job.target = w.target();
        job.sha256 = sha(w.installer);
        // Longer than both the 20 ms between pieces and the 0.8 s deadline, so the receive
        // time-out cannot be what ends this download.
        job.receiveTimeout = 1s;
        job.extraCa = w.tp.endpoints.extraCaCertificates;
        job.wholeFloor = 300ms;
        // 2097169 / 4194304 is about 0.5 s, and the 300 ms floor is added to it.
        job.minBytesPerSecond = 4 * 1024 * 1024; // the 2 MiB file gets 0.8 s in all
        const DownloadResult result = QCoro::waitFor(downloadInstaller(job));
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.startsWith("too slow"), qPrintable(result.reason));
        QVERIFY(w.nothingLeft());
    }

    void wrongHashLeavesNothing() {
        World w;
        UpdateInfo release = w.info();
        // Well formed but wrong: 64 hex digits that are not the hash of the file served. The file
        // arrives whole and has a good signature, and still it must not run or stay on the disk.
        release.digests.insert(release.installerName(), QString(64, 'a'));
        QCOMPARE(w.run(release), UpdateOutcome::failed);
        QVERIFY(w.nothingLeft());
        QVERIFY(w.tp.commands.calls.isEmpty());
        QCOMPARE(w.log.size(), 1);
        QVERIFY(w.log.first().contains("SHA-256"));
    }

    // A dropped connection resumes once from where it stopped, pinned to the same file.
    void resume_data() {
        QTest::addColumn<QList<int>>("answers"); // per request: 0 half, 1 the rest (206), 2 whole (200)
        QTest::addColumn<bool>("installed");
        QTest::newRow("resumed") << QList<int>{0, 1} << true;
        QTest::newRow("range ignored, restarted") << QList<int>{0, 2} << true;
        // The second drop is final; a third request would break the count of two checked below.
        QTest::newRow("dropped twice") << QList<int>{0, 0} << false;
    }
    void resume() {
        QFETCH(QList<int>, answers);
        QFETCH(bool, installed);
        World w;
        const QByteArray bytes = w.installer;
        int served = 0;
        w.host.route("GET", kAssetPath, [&](const LocalRequest& request) {
            // Requests beyond the listed answers would get the whole file, so an extra try shows
            // up in the request count instead of hanging the test.
            const int kind = answers.value(served++, 2);
            LocalReply reply = binary(bytes);
            reply.headers = {{"Accept-Ranges", "bytes"}, {"ETag", "\"v1\""}};
            if (kind == 0) {
                reply.fault = LocalReply::Fault::HalfBody;
            } else if (kind == 1) {
                // Takes the start out of the header: "bytes=1048584-" loses its first six
                // characters and the final dash, which leaves 1048584.
                const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
                reply.status = 206;
                reply.body = bytes.mid(from);
                // The last position is inclusive, hence size - 1. For this file it reads "bytes
                // 1048584-2097168/2097169".
                reply.headers.append({"Content-Range", QByteArray("bytes ") + QByteArray::number(from) + '-' +
                                                           QByteArray::number(bytes.size() - 1) + '/' +
                                                           QByteArray::number(bytes.size())});
            }
            return reply;
        });
        w.run(w.info());
        QCOMPARE(w.tp.commands.calls.size(), installed ? 1 : 0);
        const auto requests = w.host.requestsTo(kAssetPath);
        QCOMPARE(requests.size(), 2);
        // Half of 2097169 rounds down to 1048584, which is where the first reply stopped. Asking
        // from any other place would repeat or lose bytes.
        QCOMPARE(requests[1].header("Range"), "bytes=" + QByteArray::number(bytes.size() / 2) + '-');
        // The ETag goes back with its quotes. By the HTTP rules a server whose file has changed
        // then sends the whole new one instead of the rest, so pieces of two files are not joined.
        QCOMPARE(requests[1].header("If-Range"), "\"v1\"");
        if (installed) {
            QFile file(w.target());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Guards the joining: the resumed part has to follow the first half exactly, and after
            // a full 200 reply the first half must have been thrown away.
            QCOMPARE(file.readAll(), bytes);
        } else {
            QVERIFY(w.nothingLeft());
        }
    }

    void leftoverIsReusedAfterItsSignature() {
        World w;
        QFile leftover(w.target());
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write(w.installer);
        // Closed before the run, because bytes still in the buffer would make the file too short
        // to match its digest.
        leftover.close();
        w.run(w.info());
        QVERIFY(w.host.requestsTo(kAssetPath).isEmpty());
        // A matching hash saves the download but not the signature, which is fetched and checked
        // again for a reused file.
        QCOMPARE(w.host.requestsTo(kAssetPath + ".sig").size(), 1);
        QCOMPARE(w.tp.commands.calls.size(), 1);
        // Nothing was downloaded, so the only report is the final one.
        QCOMPARE(w.progress, QList<double>{1.0});
    }

    void installerThatDoesNotStartFails() {
        World w;
        w.tp.commands.failDetached = true;
        QCOMPARE(w.run(w.info()), UpdateOutcome::failed);
        // The events stop after the disconnect. The tray icon stays and no quit follows, so the
        // user keeps a running client.
        QCOMPARE(w.events, (QStringList{"installing 1.10.0", "disconnect with 0 started"}));
        QCOMPARE(w.log.size(), 1);
        QVERIFY(w.log.first().contains("did not start"));
    }

    // The caller passes in 1.10.0, but run() asks the feed again and finds 1.11.0. The older
    // installer is still served, so only the name of the started program tells which one was
    // chosen.
    void newerReleaseAtRunTimeIsUsed() {
        World w;
        // Its size and content differ from World's installer, so the new file needs its own hash
        // in the feed and its own signature naming 1.11.0.
        const QByteArray other = randomBytes(1024 * 1024 + 5);
        const QJsonArray feed{QJsonObject{
            {"tag_name", "v1.11.0"},
            {"assets", QJsonArray{QJsonObject{
                           {"name", "Mirvalo-Setup-1.11.0.exe"},
                           {"browser_download_url", w.host.origin() + "/vpnapi/dl/Mirvalo-Setup-1.11.0.exe"},
                           {"sha256", sha(other)}}}}}};
        w.host.route("GET", "/vpnapi/dl/latest", LocalReply::json(QJsonDocument(feed).toJson()));
        w.host.route("GET", "/vpnapi/dl/Mirvalo-Setup-1.11.0.exe", binary(other));
        w.host.route("GET", "/vpnapi/dl/Mirvalo-Setup-1.11.0.exe.sig", binary(w.signed_(other, "1.11.0")));
        w.run(w.info());
        QCOMPARE(w.tp.commands.calls.size(), 1);
        QVERIFY(w.tp.commands.calls.first().program.endsWith("Mirvalo-Setup-1.11.0.exe"));
    }
};

// As in the other test file, the .moc include must follow because the Q_OBJECT class is defined in
// this .cpp file.
MIRVALO_TEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
