// The installer download against a plain copy of the same bytes: 256 MiB from an https server on
// 127.0.0.1 in another process (python3), hashed while written, against copying the file and
// against copying it while hashing. Reports the ratios and the peak memory above the start.
//   bench_update_download [MiB]
#include "update/installer_download.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace mirvalo;

namespace {

// Port 0 lets the system pick a free port, which the script prints as its first line once the
// socket is bound and listening. The flush matters because Python buffers output to a pipe, and
// the parent would otherwise wait for a line that never arrives.
const char* const kServer = R"PY(
import http.server, ssl, sys, os
root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
os.chdir(root)
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// A line such as "VmRSS:   40960 kB" loses its label, is trimmed to "40960 kB" and yields 40960.
// The field must include the colon, since whatever follows the prefix is parsed as the number. An
// unreadable file or an absent field gives -1.
qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Writing 5 to clear_refs makes Linux lower the VmHWM peak to the current resident size, so a
// later reading covers only what happened since this call.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// Writes whole 1 MiB blocks, so a size that is not a multiple of 1 MiB is rounded up.
bool writeSource(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The generator must start from a non-zero value, because shifts and XORs of zero stay zero.
    // Its state carries over from block to block, so the file does not repeat one block.
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (qint64 written = 0; written < bytes; written += block.size()) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        // 1048576 / 8 = 131072 words cover the whole block, which is why it can be allocated
        // uninitialized.
        for (int i = 0; i < block.size() / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            words[i] = x;
        }
        file.write(block);
    }
    return true;
}

// Returns seconds. The timing runs from opening the files to closing the output, which hands Qt's
// remaining buffered bytes to the system but does not force them to disk.
double copy(const QString& from, const QString& to, bool hash) {
    QFile::remove(to);
    QElapsedTimer timer;
    timer.start();
    QFile in(from);
    QFile out(to);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    QByteArray chunk;
    // An empty read ends the loop, at the end of the file or on a read error. A 256 MiB source
    // takes 1024 chunks.
    while (!(chunk = in.read(256 * 1024)).isEmpty()) {
        out.write(chunk);
        if (hash) {
            sha.addData(chunk);
        }
    }
    out.close();
    (void)sha.result();
    return timer.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Mirvalo-Setup-9.9.9.exe"));
    if (!writeSource(source, mib << 20)) {
        std::fprintf(stderr, "cannot write the source file\n");
        return 1;
    }
    const QString certs = QStringLiteral(MIRVALO_TEST_CERTS_DIR);
    QProcess server;
    server.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kServer), dir.path(),
                  certs + QStringLiteral("/server.pem"), certs + QStringLiteral("/server.key")});
    // The first output is the port line, so once it is here the server already accepts
    // connections.
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const int port = server.readLine().trimmed().toInt();

    const QString target = dir.filePath(QStringLiteral("copy.exe"));
    // Warm the page cache once, so that every run reads from memory.
    copy(source, target, false);
    const double plain = copy(source, target, false);
    const double hashed = copy(source, target, true);
    QFile::remove(target);

    InstallerDownload job;
    job.url = QUrl(QStringLiteral("https://127.0.0.1:%1/Mirvalo-Setup-9.9.9.exe").arg(port));
    job.target = dir.filePath(QStringLiteral("download.exe"));
    job.extraCa = QSslCertificate::fromPath(certs + QStringLiteral("/ca.pem"));
    int notices = 0;
    job.progress = [&notices](double) { ++notices; };
    // The order counts: the baseline is read first, then the peak is reset, so memory used by the
    // earlier copies does not show up in the download's figure.
    const qint64 startKb = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const DownloadResult result = QCoro::waitFor(downloadInstaller(job));
    const double download = timer.elapsed() / 1000.0;
    // Only this process is measured; the Python server's memory is not part of it.
    const qint64 peakKb = statusKb("VmHWM:");
    // The server is stopped before the result is looked at, so a failed download does not leave it
    // running either.
    server.kill();
    server.waitForFinished(3000);
    if (!result.ok) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(result.reason));
        return 1;
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    std::printf("%lld MiB on %d cores (load %s)\n", mib, QThread::idealThreadCount(),
                load.readAll().trimmed().constData());
    std::printf("copy                 %7.2f s\n", plain);
    std::printf("copy + SHA-256       %7.2f s\n", hashed);
    std::printf("download (https)     %7.2f s   %d progress notices\n", download, notices);
    std::printf("download / copy           %5.2f (report)\n", download / plain);
    std::printf("download / copy+SHA-256   %5.2f (goal <= 2)\n", download / hashed);
    // Both readings are in kB: a start of 40960 and a peak of 61440 print as 20.0 MiB.
    std::printf("peak memory above start   %5.1f MiB (goal <= 32)\n", (peakKb - startKb) / 1024.0);
    return 0;
}
