#include "platform/command_runner.h"

#include <QCoroProcess>
#include <QCoroSignal>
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
    process.start(program, arguments, QIODevice::ReadOnly);
    // A program that cannot start leaves "Starting" at once; wait for that, not for the deadline.
    if (process.state() == QProcess::Starting) {
        co_await qCoro(&process, &QProcess::stateChanged, options.timeout);
    }
    if (process.error() == QProcess::FailedToStart || process.state() == QProcess::Starting) {
        result.error = process.errorString();
        process.kill();
        co_return result;
    }
    auto coro = qCoro(process);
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
