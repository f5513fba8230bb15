#pragma once

#include "platform/timing.h"

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

// The full path a program is started from. The client runs elevated, and Windows looks for a bare
// name in the program's own folder and the current folder first, both of which the user may write:
// so a bare name ("netsh", "route", "powershell") resolves only inside the system's own program
// folder (System32; /usr/bin and friends elsewhere). A full path is the caller's own choice and
// stays; a relative path is refused. None, with the reason in `why`, when there is no such program.
std::optional<QString> resolveSystemProgram(const QString& program, QString* why = nullptr);

// The system's own program folder that bare names resolve in; empty where there is no single one.
QString systemProgramFolder();

// The whole environment of every program the client starts, detached ones and the installer
// included, built from nothing: the user sets the client's own environment, so nothing of it reaches
// a child. On Windows the few variables Windows programs need, from the system's own answers
// (platform/win/win_child_environment.h), TEMP and TMP in `tempFolder`; elsewhere the stand-in: PATH of
// the system folders, TMPDIR, TEMP and TMP in `tempFolder`. No temporary folder when it is empty.
QProcessEnvironment childEnvironment(const QString& tempFolder);

// PowerShell, started elevated, must load NetTCPIP and NetAdapter from the system and nothing from
// the user's own module folder: its environment holds only the system's module folder, and the
// "-Command" text first sets the module path to `modulesFolder` again, because Windows PowerShell may
// still put the user's folder in front of the inherited one.
QStringList powershellArguments(QStringList arguments, const QString& modulesFolder);

// CommandRunner on QProcess.
class ProcessCommandRunner final : public CommandRunner {
public:
    // `protectedFolder` gives the client's protected folder (SystemInfo::protectedDir), asked at the
    // first start; the children's TEMP and TMP are its "temp" folder. Without it they have none.
    explicit ProcessCommandRunner(std::function<QString()> protectedFolder = {});

    QCoro::Task<CommandResult> run(QString program, QStringList arguments, CommandOptions options) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;

private:
    QString tempFolder();

    std::function<QString()> _protectedFolder;
    QString _temp;
};

} // namespace mirvalo
