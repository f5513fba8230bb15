#pragma once

#include "platform/platform.h"

#include <QCoroTask>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace mirvalo {

// The engine's log and the system commands every part of the engine runs: route and netsh with
// their arguments (logged with their exit code and output), PowerShell queries, netsh scripts.
class EngineCommands final : public QObject {
    Q_OBJECT
public:
    static inline const QString kLogFile = QStringLiteral("mirvalo_vpn.log");

    // `diag` receives every line meant for the diagnostic journal, "win: " in front.
    EngineCommands(Platform platform, std::function<void(const QString&)> diag, QObject* parent = nullptr);

    // Appends a time-stamped line to the engine log beside the executable and, with `toDiag`, to the
    // diagnostic journal.
    void log(const QString& text, bool toDiag = true);
    // Runs a route or netsh command and logs it with its exit code and output; -1 when it did not run.
    QCoro::Task<int> run(QString executable, QStringList arguments);
    // `powershell -NoProfile -Command command`, not logged.
    QCoro::Task<CommandResult> powershell(QString command, CommandOptions::Encoding encoding);
    // `netsh -f path`, not logged.
    QCoro::Task<CommandResult> netshScript(QString path);

private:
    CommandOptions options(CommandOptions::Encoding encoding) const;

    Platform _platform;
    std::function<void(const QString&)> _diag;
    QFile _logFile;
};

} // namespace mirvalo
