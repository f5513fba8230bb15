#pragma once

#include "platform/timing.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace mirvalo {

struct CommandOptions {
    // Oem: console tools (whoami, schtasks) write the OEM code page into pipes, not the system one.
    enum class Encoding { SystemCodePage, Utf8, Oem };
    Ms timeout = 30s;
    Encoding encoding = Encoding::SystemCodePage;
};

struct CommandResult {
    bool started = false;  // false: the program could not be started (missing, no rights)
    bool timedOut = false; // killed after the deadline
    int exitCode = -1;
    QString out;
    QString err;
    QString error; // why it did not start or finish

    bool ok() const { return started && !timedOut && exitCode == 0; }
};

// Runs programs. A command is always a program and a list of arguments: nothing that the service,
// the settings or the user typed ever becomes part of a shell command line.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                           CommandOptions options) = 0;
    // Starts a program that outlives the client; whether it started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// CommandRunner on QProcess.
class ProcessCommandRunner final : public CommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments, CommandOptions options) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace mirvalo
