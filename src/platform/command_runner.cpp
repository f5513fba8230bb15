#include "platform/command_runner.h"

#include "platform/oem_text.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QProcess>
#include <QStringDecoder>

namespace mirvalo {

namespace {

// How long a killed program is given to be reaped before its object is left to go on its own.
constexpr Ms kKillWait = 500ms;

QString decode(const QByteArray& bytes, CommandOptions::Encoding encoding) {
    if (encoding == CommandOptions::Encoding::Oem) {
        return decodeOem(bytes);
    }
    QStringDecoder decoder(encoding == CommandOptions::Encoding::Utf8 ? QStringDecoder::Utf8
                                                                      : QStringDecoder::System);
    return decoder.decode(bytes);
}

// The process of one run. A QProcess destroyed while its program runs blocks in its destructor for
// up to 30 s; at the end of the run a program still running is killed instead and its object deleted
// once the program has ended, without anyone waiting for it.
class RunningProcess {
public:
    RunningProcess()
        : _process(new QProcess) {}
    ~RunningProcess() {
        if (_process->state() == QProcess::NotRunning) {
            delete _process;
            return;
        }
        QObject::connect(_process, &QProcess::finished, _process, &QObject::deleteLater);
        _process->kill();
    }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    QProcess* operator->() const { return _process; }
    QProcess* get() const { return _process; }

private:
    QProcess* _process;
};

} // namespace

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments,
                                                     CommandOptions options) {
    CommandResult result;
    RunningProcess process;
    process->start(program, arguments, QIODevice::ReadOnly);
    // A program that cannot start leaves "Starting" at once; wait for that, not for the deadline.
    if (process->state() == QProcess::Starting) {
        co_await qCoro(process.get(), &QProcess::stateChanged, options.timeout);
    }
    if (process->error() == QProcess::FailedToStart || process->state() == QProcess::Starting) {
        result.error = process->errorString();
        co_return result;
    }
    result.started = true;
    auto coro = qCoro(process.get());
    if (!co_await coro.waitForFinished(options.timeout)) {
        result.timedOut = true;
        result.error = QStringLiteral("timed out");
        process->kill();
        // Awaited, never blocked on: what it wrote before the kill is still read below.
        co_await coro.waitForFinished(kKillWait);
    }
    result.out = decode(process->readAllStandardOutput(), options.encoding);
    result.err = decode(process->readAllStandardError(), options.encoding);
    if (!result.timedOut) {
        result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    co_return result;
}

bool ProcessCommandRunner::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace mirvalo
