/*
 * Writes the engine's log and starts system commands through the platform's runner, all under one
 * shared timeout. run reduces a command to its exit code and records the command line and outcome
 * through log, while powershell and netshScript hand the whole result back for the caller to
 * judge. The log file is opened at first use and stays open for later lines.
 */
#include "engine/engine_commands.h"

#include <QDir>
#include <QPointer>

namespace mirvalo {

EngineCommands::EngineCommands(Platform platform, std::function<void(const QString&)> diag, QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _diag(std::move(diag)) {}

void EngineCommands::log(const QString& text, bool toDiag) {
    if (toDiag)
        _diag(QStringLiteral("win: ") + text);
    // A failed open loses this line for the file only, as the diagnostic sink was served above;
    // the next call tries to open it again.
    if (!_logFile.isOpen()) {
        _logFile.setFileName(QDir(_platform.system.executableDir()).filePath(kLogFile));
        if (!_logFile.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    // Local time without a zone, milliseconds always (the clock has no finer grain).
    const QString stamp =
        _platform.clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    _logFile.write((stamp + QStringLiteral("  ") + text + QLatin1Char('\n')).toUtf8());
    // Flushing after each line keeps lines from being lost in the buffer if the process dies.
    _logFile.flush();
}

CommandOptions EngineCommands::options(CommandOptions::Encoding encoding) const {
    CommandOptions options;
    options.timeout = _platform.timing.systemCommandTimeout;
    options.encoding = encoding;
    return options;
}

QCoro::Task<int> EngineCommands::run(QString executable, QStringList arguments) {
    QPointer<EngineCommands> self(this);
    const QString line =
        QStringLiteral("$ ") + executable + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    // The program itself with its arguments, never a shell line: nothing in them is interpreted.
    const CommandResult result = co_await _platform.commands.run(
        executable, arguments, options(CommandOptions::Encoding::SystemCodePage));
    if (!self)
        co_return -1;
    // A timeout also ends as -1, so that value does not prove the command changed nothing.
    if (!result.started || result.timedOut) {
        log(line + QStringLiteral("  -> EXC ") + result.error);
        co_return -1;
    }
    log(line + QStringLiteral("  -> exit ") + QString::number(result.exitCode));
    // The outer trim drops the joining newline when one stream is blank: "OK" with no error text
    // gives "OK", and two blank streams give an empty string, which logs no second line.
    const QString output = (result.out.trimmed() + QLatin1Char('\n') + result.err.trimmed()).trimmed();
    // Output goes to the diagnostic sink only after a non-zero exit; otherwise it stays in the log
    // file.
    if (!output.isEmpty())
        log(QStringLiteral("  | ") + output, result.exitCode != 0);
    co_return result.exitCode;
}

QCoro::Task<CommandResult> EngineCommands::powershell(QString command, CommandOptions::Encoding encoding) {
    QStringList arguments;
    arguments << QStringLiteral("-NoProfile") << QStringLiteral("-Command") << command;
    co_return co_await _platform.commands.run(QStringLiteral("powershell"), arguments, options(encoding));
}

QCoro::Task<CommandResult> EngineCommands::netshScript(QString path) {
    QStringList arguments{QStringLiteral("-f"), path};
    co_return co_await _platform.commands.run(QStringLiteral("netsh"), arguments,
                                              options(CommandOptions::Encoding::SystemCodePage));
}

} // namespace mirvalo
