/*
 * Downloads one installer over https into a part file, hashing it on the way, and renames it once
 * its length and digest hold. The coroutine starts a request and suspends; meanwhile the reply's
 * signals and two timers check the head, write the body and note the first failure in a shared
 * sink. When the reply ends, the coroutine drains what is left and then finishes, gives up or
 * loops once more to resume. The sink outlives a single request, so file, hash and byte count must
 * always describe the same bytes.
 */
#include "update/installer_download.h"

#include "api/reply_end.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace mirvalo {

namespace {

constexpr qint64 kChunk = 256 * 1024;
constexpr qint64 kReadBuffer = 2 * 1024 * 1024;

// Everything one download has written so far, across a resumed second request.
struct Sink {
    QFile file;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    qint64 received = 0;
    // The whole file's length when the server said it; -1 otherwise.
    qint64 total = -1;
    // Starts at -1 so that the first chunk is reported even while the download is still at 0
    // percent.
    int lastPercent = -1;
    // Set by the first failure seen while the request ran; the request is aborted then.
    QString failure;
    // What a resumed request needs: ranges offered and a validator that pins the same file.
    bool ranges = false;
    // The ETag, or Last-Modified when there is none. It goes back as If-Range on a resumed
    // request.
    QByteArray validator;

    // File, hash and count go back to zero together: a hash that kept the old bytes would give a
    // wrong digest for a correct file. The ranges flag and the validator stay, because takeHead
    // overwrites them right after this call.
    void restart() {
        file.resize(0);
        file.seek(0);
        hash.reset();
        received = 0;
        total = -1;
        lastPercent = -1;
    }
};

// The query of a download link can carry access tokens, so it stays out of the reason texts.
QString shortUrl(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// The first reason wins. Aborting ends the reply with an error of its own, so the cause is stored
// before the abort and later calls leave it alone.
void fail(Sink& sink, QNetworkReply* reply, const QString& why, bool abort = true) {
    if (sink.failure.isEmpty()) {
        sink.failure = why;
    }
    if (abort && reply->isRunning()) {
        reply->abort();
    }
}

// "bytes 100-199/200" → 100 and 200; none when it is not that shape.
bool parseContentRange(const QByteArray& header, qint64* start, qint64* total) {
    static const QRegularExpression kRange(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+)$"));
    const auto match = kRange.match(QString::fromLatin1(header).trimmed());
    if (!match.hasMatch()) {
        return false;
    }
    *start = match.captured(1).toLongLong();
    *total = match.captured(3).toLongLong();
    return true;
}

// Reads the answer's head once it is there; false when the download cannot go on.
bool takeHead(Sink& sink, QNetworkReply* reply, qint64 from, const QString& dir) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reply's URL is the one reached after redirects, so this tests where the bytes really
    // come from.
    if (reply->url().scheme() != QLatin1String("https")) {
        fail(sink, reply, QStringLiteral("not https: %1").arg(shortUrl(reply->url())));
        return false;
    }
    const QByteArray length = reply->rawHeader("Content-Length");
    bool hasLength = false;
    const qint64 announced = length.trimmed().toLongLong(&hasLength);
    // A partial answer must continue exactly where the file stops: with 100 of 200 bytes written,
    // only a range starting at 100 of a whole of 200 is accepted. The known total then stays as it
    // is. A 206 to a request that asked for no range ends in the last branch as an error.
    if (from > 0 && status == 206) {
        qint64 start = 0;
        qint64 whole = 0;
        if (!parseContentRange(reply->rawHeader("Content-Range"), &start, &whole) || start != from ||
            whole != sink.total) {
            fail(sink, reply, QStringLiteral("resume answered another range"));
            return false;
        }
    } else if (status == 200) {
        if (from > 0) {
            sink.restart(); // the file changed or ranges were refused: from the start again
        }
        // A missing, unreadable or negative length becomes -1, and the body is then limited by
        // kMaxBytes alone.
        sink.total = hasLength && announced >= 0 ? announced : -1;
        sink.ranges = reply->rawHeader("Accept-Ranges").trimmed().toLower() == "bytes";
        sink.validator = reply->rawHeader("ETag");
        if (sink.validator.isEmpty()) {
            sink.validator = reply->rawHeader("Last-Modified");
        }
    } else {
        // The reply ends by itself with its error; aborting it on top of that confuses Qt.
        fail(sink, reply, QStringLiteral("HTTP %1").arg(status), false);
        return false;
    }
    if (sink.total > InstallerDownload::kMaxBytes) {
        fail(sink, reply, QStringLiteral("announced %1 bytes, more than an installer").arg(sink.total));
        return false;
    }
    if (sink.total > 0) {
        // Only what is still to come has to fit: with 200 of 300 MiB written, 100 MiB are enough.
        // A negative answer means the free space is unknown and does not stop the download.
        const qint64 free = QStorageInfo(dir).bytesAvailable();
        if (free >= 0 && free < sink.total - sink.received) {
            fail(sink, reply,
                 QStringLiteral("not enough free space: %1 bytes needed, %2 free")
                     .arg(sink.total - sink.received)
                     .arg(free));
            return false;
        }
    }
    return true;
}

void takeBytes(Sink& sink, QNetworkReply* reply, const std::function<void(double)>& progress) {
    while (reply->bytesAvailable() > 0 && sink.failure.isEmpty()) {
        const QByteArray chunk = reply->read(kChunk);
        const qint64 limit = sink.total >= 0 ? sink.total : InstallerDownload::kMaxBytes;
        // Tested before writing, so the file never grows past the announced length or, without
        // one, past kMaxBytes.
        if (sink.received + chunk.size() > limit) {
            fail(sink, reply,
                 sink.total >= 0 ? QStringLiteral("longer than announced")
                                 : QStringLiteral("longer than an installer"));
            return;
        }
        // A short write counts as a failure. Hash and count move on only after the whole chunk is
        // in the file, which keeps the three in step.
        if (sink.file.write(chunk) != chunk.size()) {
            fail(sink, reply, QStringLiteral("cannot write: %1").arg(sink.file.errorString()));
            return;
        }
        sink.hash.addData(chunk);
        sink.received += chunk.size();
        if (sink.total > 0 && progress) {
            // Whole-number division limits the calls: of 200 bytes, 1 received gives 0 percent and
            // is reported, 2 give 1 percent and are reported, 3 give 1 again and are not.
            const int percent = int(sink.received * 100 / sink.total);
            if (percent > sink.lastPercent) {
                sink.lastPercent = percent;
                progress(double(sink.received) / double(sink.total));
            }
        }
    }
}

} // namespace

QString fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end in pieces, so a large installer is not held in memory. An empty
    // file still yields 64 digits; only a failure yields an empty string.
    if (!hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<DownloadResult> downloadInstaller(InstallerDownload job) {
    const QString part = InstallerDownload::partPath(job.target);
    // The file is closed first because Windows does not delete an open one. If it was never
    // opened, closing does nothing and the removal just clears a leftover part file.
    const auto failed = [&part](Sink& sink, const QString& why) {
        sink.file.close();
        QFile::remove(part);
        return DownloadResult{false, why};
    };
    Sink sink;
    if (job.url.scheme() != QLatin1String("https")) {
        co_return failed(sink, QStringLiteral("not https: %1").arg(shortUrl(job.url)));
    }
    sink.file.setFileName(part);
    // Unbuffered, so a full disk shows in the write that hits it and not later at close.
    // Truncating drops leftovers of an earlier call: resuming works only within one call.
    if (!sink.file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        co_return failed(sink, QStringLiteral("cannot write %1: %2").arg(part, sink.file.errorString()));
    }
    const QString dir = QFileInfo(job.target).absolutePath();
    QNetworkAccessManager client;
    bool resumed = false;
    // The whole download's deadline: a server that sends a byte now and then keeps the receive
    // time-out from ever firing, so the time allowed follows the size instead.
    QElapsedTimer sinceStart;
    sinceStart.start();
    // With the defaults, 300 MiB at 32 KiB per second take 9600 s, plus the floor of 120 s. The
    // clock is not restarted for a resumed request, so both share one allowance. The lower bound
    // of 1 keeps a zero rate from dividing by zero.
    const auto allowedMs = [&sink, &job] {
        const qint64 size = std::max<qint64>(sink.total > 0 ? sink.total : 0, sink.received);
        return qint64(job.wholeFloor.count()) + size * 1000 / std::max<qint64>(1, job.minBytesPerSecond);
    };
    // Runs at most twice: `resumed` lets the loop continue a single time.
    for (;;) {
        const qint64 from = sink.received;
        QNetworkRequest request(job.url);
        // Cross-host redirects are normal for release assets; leaving https is not.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        if (!job.extraCa.isEmpty()) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.addCaCertificates(job.extraCa);
            request.setSslConfiguration(ssl);
        }
        if (from > 0) {
            request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');
            // With If-Range the server sends the rest only if the file still matches the
            // validator, and otherwise the whole file with 200, which takeHead answers by starting
            // over.
            request.setRawHeader("If-Range", sink.validator);
        }
        // The guarded pointer turns null if the reply is destroyed while the coroutine is
        // suspended; that case is reported as cancelled below.
        QPointer<QNetworkReply> reply = client.get(request);
        // Bounded memory however fast the network is: Qt stops reading while this much waits.
        reply->setReadBufferSize(kReadBuffer);
        bool headTaken = false;
        // Limits the silence between signs of life. It first covers connecting and the first
        // answer together, then restarts with the receive time-out when the request is sent and
        // whenever bytes arrive.
        QTimer stall;
        stall.setSingleShot(true);
        QObject::connect(&stall, &QTimer::timeout, reply, [&sink, r = reply.data()] {
            fail(sink, r, QStringLiteral("the server stopped sending"));
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        const auto armWhole = [&deadline, &sinceStart, &allowedMs] {
            // An allowance already used up gives 0 and fires at once. The upper bound keeps the
            // value within the timer's int.
            deadline.start(int(std::clamp<qint64>(allowedMs() - sinceStart.elapsed(), 0, INT_MAX)));
        };
        QObject::connect(&deadline, &QTimer::timeout, reply,
                         [&sink, &sinceStart, &allowedMs, &armWhole, r = reply.data()] {
                             // The first arming usually knows no size and so counts on the floor
                             // alone. If 300 MiB were announced meanwhile, the timer fires at 120
                             // s, finds 9720 s allowed and waits for the remainder.
                             if (sinceStart.elapsed() < allowedMs()) {
                                 armWhole(); // more came meanwhile than the deadline counted on
                                 return;
                             }
                             fail(sink, r,
                                  QStringLiteral("too slow: %1 of %2 bytes in %3 s")
                                      .arg(sink.received)
                                      .arg(sink.total)
                                      .arg(sinceStart.elapsed() / 1000));
                         });
        armWhole();
        QObject::connect(reply, &QNetworkReply::requestSent, &stall,
                         [&stall, &job] { stall.start(job.receiveTimeout); });
        QObject::connect(reply, &QNetworkReply::redirected, reply, [&sink, r = reply.data()](const QUrl& to) {
            if (to.scheme() != QLatin1String("https")) {
                fail(sink, r, QStringLiteral("redirected off https: %1").arg(shortUrl(to)));
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [&sink, &stall, &headTaken, &job, &dir, from, r = reply.data()] {
                             stall.start(job.receiveTimeout);
                             if (!headTaken) {
                                 // Set before the head is read, so each request's head is judged
                                 // once. It must come before the bytes, since it sets the limit
                                 // they are held to and may restart the file.
                                 headTaken = true;
                                 if (!takeHead(sink, r, from, dir)) {
                                     return;
                                 }
                             }
                             takeBytes(sink, r, job.progress);
                         });
        stall.start(job.connectTimeout + job.receiveTimeout);
        co_await replyEnd(reply.data());
        stall.stop();
        deadline.stop();
        if (!reply) {
            co_return failed(sink, QStringLiteral("cancelled"));
        }
        reply->deleteLater();
        if (sink.failure.isEmpty() && !headTaken && reply->error() == QNetworkReply::NoError) {
            headTaken = true;
            takeHead(sink, reply, from, dir); // an empty body: only the head came
        }
        if (sink.failure.isEmpty()) {
            // Bytes may still be waiting in the reply's buffer. They have to be counted before the
            // length is judged and before a resume offset is taken from the count.
            takeBytes(sink, reply, job.progress);
        }
        if (!sink.failure.isEmpty()) {
            co_return failed(sink, sink.failure);
        }
        // Without an announced length, an end without error is the only sign of completeness.
        const bool whole =
            reply->error() == QNetworkReply::NoError && (sink.total < 0 || sink.received == sink.total);
        if (!whole) {
            // The known total is needed to verify the resumed range, and at least one byte must be
            // written and one missing for a range to make sense. File and hash are left open and
            // simply carry on.
            const bool resumable = !resumed && sink.ranges && !sink.validator.isEmpty() && sink.total > 0 &&
                                   sink.received > 0 && sink.received < sink.total;
            if (resumable) {
                resumed = true;
                continue;
            }
            const QString why = reply->error() != QNetworkReply::NoError
                                    ? reply->errorString()
                                    : QStringLiteral("%1 of %2 bytes").arg(sink.received).arg(sink.total);
            // Nothing came at all (refused, a redirect off https) or the body ended early.
            co_return failed(
                sink, (headTaken ? QStringLiteral("cut off: %1") : QStringLiteral("no answer: %1")).arg(why));
        }
        break;
    }
    sink.file.close();
    // Exactly 1 MiB is refused too.
    if (sink.received <= InstallerDownload::kMinBytes) {
        co_return failed(sink,
                         QStringLiteral("only %1 bytes, too small for an installer").arg(sink.received));
    }
    const QString digest = QString::fromLatin1(sink.hash.result().toHex());
    // An exact comparison: the digest made here is lower case, so the expected one has to be as
    // well.
    if (!job.sha256.isEmpty() && digest != job.sha256) {
        co_return failed(sink, QStringLiteral("SHA-256 %1 instead of %2").arg(digest, job.sha256));
    }
    // QFile::rename does not replace an existing file, so an older target has to go first.
    QFile::remove(job.target);
    if (!QFile::rename(part, job.target)) {
        co_return failed(sink, QStringLiteral("cannot move the download into place"));
    }
    co_return DownloadResult{true, {}};
}

} // namespace mirvalo
