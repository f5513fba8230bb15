#include "platform/command_runner.h"

#include "platform/oem_text.h"
#include "platform/signal_wait.h"

#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include "platform/win/win_child_environment.h"
#include "platform/win/win_system_folder.h"
#endif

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

// The end of a program's start: running, or failed to start. QProcess's own state signal is private
// and its tag arrives as a null pointer, to which an awaiter taking every argument binds a reference;
// this signal carries nothing.
class StartSettled final : public QObject {
    Q_OBJECT
public:
    explicit StartSettled(QProcess& process) {
        QObject::connect(&process, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
            if (state != QProcess::Starting)
                Q_EMIT settled();
        });
    }
Q_SIGNALS:
    void settled();
};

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
        // Connected before the kill so that the end of the program cannot be missed. The deletion
        // needs a running event loop on the object's thread.
        QObject::connect(_process, &QProcess::finished, _process, &QObject::deleteLater);
        _process->kill();
    }
    // The raw pointer has one owner; a copy would delete or kill the same process twice.
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    QProcess* operator->() const { return _process; }
    QProcess* get() const { return _process; }

private:
    QProcess* _process;
};

#ifdef Q_OS_WIN
bool isPowershell(const QString& path) {
    return QFileInfo(path).fileName().compare(QLatin1String("powershell.exe"), Qt::CaseInsensitive) == 0;
}
#endif

// The program as it starts: its full path, an environment built from nothing, and for PowerShell the
// system's modules only.
struct Prepared {
    QString path;
    QStringList arguments;
    QProcessEnvironment environment;
    QString workingDirectory;
};

std::optional<Prepared> prepare(const QString& program, QStringList arguments, const QString& tempFolder,
                                QString* why) {
    const std::optional<QString> path = resolveSystemProgram(program, why);
    if (!path)
        return std::nullopt;
    Prepared p{*path, std::move(arguments), childEnvironment(tempFolder), {}};
#ifdef Q_OS_WIN
    // Nothing of the user's current folder is looked at by what runs.
    p.workingDirectory = systemProgramFolder();
    if (isPowershell(p.path))
        p.arguments =
            powershellArguments(std::move(p.arguments), p.environment.value(QStringLiteral("PSModulePath")));
#endif
    return p;
}

void apply(QProcess& process, const Prepared& prepared) {
    process.setProcessEnvironment(prepared.environment);
    if (!prepared.workingDirectory.isEmpty())
        process.setWorkingDirectory(prepared.workingDirectory);
}

} // namespace

QString systemProgramFolder() {
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(QString::fromStdWString(win::systemFolder()));
#else
    return {};
#endif
}

std::optional<QString> resolveSystemProgram(const QString& program, QString* why) {
    // Callers may pass no `why`, so the reason is written only when there is somewhere to put it.
    const auto refuse = [why](const QString& reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Existence is not checked here; a missing file shows up as a failed start.
    if (QDir::isAbsolutePath(program))
        return program;
    static const QRegularExpression kBareName(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]+")));
    // The pattern has no slash, backslash or colon, so "tools/netsh" and "C:netsh" are refused.
    // The test for a leading dot also stops "..", which the pattern alone would let through.
    if (!kBareName.match(program).hasMatch() || program.startsWith(QLatin1Char('.')))
        return refuse(QStringLiteral("not a program of the system: %1").arg(program));
#ifdef Q_OS_WIN
    const QString system = systemProgramFolder();
    if (system.isEmpty())
        return refuse(QStringLiteral("the system folder is unknown"));
    QString name = program.toLower();
    if (!name.endsWith(QLatin1String(".exe")))
        name += QLatin1String(".exe");
    // PowerShell lies in a subfolder of the system folder, so joining the bare name to that folder
    // would not find it.
    const QString path = name == QLatin1String("powershell.exe")
                             ? QDir(system).filePath(QStringLiteral("WindowsPowerShell/v1.0/powershell.exe"))
                             : QDir(system).filePath(name);
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("%1 is not in the system folder").arg(program));
    return QDir::toNativeSeparators(path);
#else
    // With explicit folders given, `findExecutable` searches only these, in this order, and does
    // not consult PATH.
    const QString path =
        QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
    if (path.isEmpty())
        return refuse(QStringLiteral("%1 is not in the system folders").arg(program));
    return path;
#endif
}

QProcessEnvironment childEnvironment(const QString& tempFolder) {
    QProcessEnvironment environment;
#ifdef Q_OS_WIN
    const QString temp = QDir::toNativeSeparators(tempFolder);
    for (const auto& [name, value] : win::childEnvironment(temp.toStdWString()))
        environment.insert(QString::fromStdWString(name), QString::fromStdWString(value));
#else
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    if (!tempFolder.isEmpty()) {
        for (const char* name : {"TMPDIR", "TEMP", "TMP"})
            environment.insert(QLatin1String(name), tempFolder);
    }
#endif
    return environment;
}

QStringList powershellArguments(QStringList arguments, const QString& modulesFolder) {
    const qsizetype at = arguments.indexOf(QStringLiteral("-Command"));
    if (at < 0 || at + 1 >= arguments.size())
        return arguments;
    QString folder = modulesFolder;
    folder.replace(QLatin1Char('\''), QStringLiteral("''"));
    arguments[at + 1] = QStringLiteral("$env:PSModulePath='%1'; ").arg(folder) + arguments[at + 1];
    return arguments;
}

ProcessCommandRunner::ProcessCommandRunner(std::function<QString()> protectedFolder)
    : _protectedFolder(std::move(protectedFolder)) {}

QString ProcessCommandRunner::tempFolder() {
    if (!_temp.isEmpty() || !_protectedFolder)
        return _temp;
    const QString base = _protectedFolder();
    if (base.isEmpty())
        return {};
    // Inside the protected folder, whose list every folder made in it inherits.
    const QString temp = QDir(base).filePath(QStringLiteral("temp"));
    if (QDir().mkpath(temp))
        _temp = temp;
    return _temp;
}

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments,
                                                     CommandOptions options) {
    CommandResult result;
    const std::optional<Prepared> prepared =
        prepare(program, std::move(arguments), tempFolder(), &result.error);
    if (!prepared)
        co_return result;
    RunningProcess process;
    apply(*process.get(), *prepared);
    process->start(prepared->path, prepared->arguments, QIODevice::ReadOnly);
    // A program that cannot start leaves "Starting" at once; wait for that, not for the deadline.
    if (process->state() == QProcess::Starting) {
        StartSettled start(*process.get());
        const WaitEnd end = co_await untilSignal(&start, &StartSettled::settled, options.timeout);
        Q_UNUSED(end);
    }
    if (process->error() == QProcess::FailedToStart || process->state() == QProcess::Starting) {
        result.error = process->errorString();
        co_return result;
    }
    result.started = true;
    auto coro = qCoro(process.get());
    // Awaited into a named local: GCC 12 leaks the frame of an awaited temporary in a condition.
    const bool finished = co_await coro.waitForFinished(options.timeout);
    if (!finished) {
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
    const std::optional<Prepared> prepared = prepare(program, arguments, tempFolder(), nullptr);
    if (!prepared)
        return false;
    QProcess process;
    process.setProgram(prepared->path);
    process.setArguments(prepared->arguments);
    apply(process, *prepared);
    return process.startDetached();
}

} // namespace mirvalo

#include "command_runner.moc"
