#include "platform/command_runner.h"

#include <QCoroProcess>
#include <QProcess>
#include <QStringDecoder>

namespace mirvalo {

namespace {

QString decode(const QByteArray& bytes, CommandOptions::Encoding encoding) {
    QStringDecoder decoder(encoding == CommandOptions::Encoding::Utf8 ? QStringDecoder::Utf8
                                                                      : QStringDecoder::System);
    return decoder.decode(bytes);
}

} // namespace

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments,
                                                     CommandOptions options) {
    CommandResult result;
    QProcess process;
    auto coro = qCoro(process);
    if (!co_await coro.start(program, arguments, QIODevice::ReadOnly, options.timeout)) {
        result.error = process.errorString();
        co_return result;
    }
    result.started = true;
    if (!co_await coro.waitForFinished(options.timeout)) {
        result.timedOut = true;
        result.error = QStringLiteral("timed out");
        process.kill();
        process.waitForFinished(1000);
    }
    result.out = decode(process.readAllStandardOutput(), options.encoding);
    result.err = decode(process.readAllStandardError(), options.encoding);
    if (!result.timedOut) {
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    co_return result;
}

bool ProcessCommandRunner::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace mirvalo
