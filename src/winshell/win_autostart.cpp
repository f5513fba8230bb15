#include "winshell/win_autostart.h"

#include "winshell/win_autostart_rules.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QXmlStreamReader>
#include <QtEndian>

namespace mirvalo {

namespace {

const QString kSchtasks = QStringLiteral("schtasks");

// Console tools write their output in the OEM code page, so decoding it otherwise would garble
// account names and paths with non-ASCII letters.
CommandOptions consoleTool(const Timing& timing) {
    CommandOptions options;
    options.timeout = timing.systemCommandTimeout;
    options.encoding = CommandOptions::Encoding::Oem;
    return options;
}

// One element with text on one line, `depth` levels in.
QString line(int depth, const QString& text) {
    return QString(depth * 2, QLatin1Char(' ')) + text + QLatin1Char('\n');
}

// Inserts `text` as it is, so callers escape it first. Both values go into one arg() call: a "%1"
// inside a path is then left alone, where chained calls would replace it.
QString element(int depth, const QString& name, const QString& text) {
    return line(depth, QStringLiteral("<%1>%2</%1>").arg(name, text));
}

} // namespace

WinAutostart::WinAutostart(CommandRunner& commands, SystemInfo& system, const Timing& timing,
                           std::function<QString()> xmlFolder, QObject* parent)
    : QObject(parent)
    , _commands(commands)
    , _system(system)
    , _timing(timing)
    , _xmlFolder(std::move(xmlFolder)) {}

QString WinAutostart::taskXml(const QString& exePath, const QString& account) {
    const QString user = escapeXml(account);
    QString xml;
    xml += line(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    xml += line(0, QStringLiteral("<Task version=\"1.2\" "
                                  "xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"));
    xml += line(1, QStringLiteral("<RegistrationInfo>"));
    xml += element(2, QStringLiteral("Description"),
                   QStringLiteral("Mirvalo: start with Windows (notification area)"));
    xml += line(1, QStringLiteral("</RegistrationInfo>"));
    xml += line(1, QStringLiteral("<Triggers>"));
    xml += line(2, QStringLiteral("<LogonTrigger>"));
    xml += element(3, QStringLiteral("Enabled"), QStringLiteral("true"));
    xml += element(3, QStringLiteral("UserId"), user);
    xml += line(2, QStringLiteral("</LogonTrigger>"));
    xml += line(1, QStringLiteral("</Triggers>"));
    xml += line(1, QStringLiteral("<Principals>"));
    xml += line(2, QStringLiteral("<Principal id=\"Author\">"));
    xml += element(3, QStringLiteral("UserId"), user);
    xml += element(3, QStringLiteral("LogonType"), QStringLiteral("InteractiveToken"));
    xml += element(3, QStringLiteral("RunLevel"), QStringLiteral("HighestAvailable"));
    xml += line(2, QStringLiteral("</Principal>"));
    xml += line(1, QStringLiteral("</Principals>"));
    xml += line(1, QStringLiteral("<Settings>"));
    const QList<QPair<QString, QString>> settings{
        {QStringLiteral("MultipleInstancesPolicy"), QStringLiteral("IgnoreNew")},
        {QStringLiteral("DisallowStartIfOnBatteries"), QStringLiteral("false")},
        {QStringLiteral("StopIfGoingOnBatteries"), QStringLiteral("false")},
        {QStringLiteral("AllowHardTerminate"), QStringLiteral("false")},
        {QStringLiteral("StartWhenAvailable"), QStringLiteral("false")},
        {QStringLiteral("AllowStartOnDemand"), QStringLiteral("true")},
        {QStringLiteral("Enabled"), QStringLiteral("true")},
        {QStringLiteral("Hidden"), QStringLiteral("false")},
        {QStringLiteral("ExecutionTimeLimit"), QStringLiteral("PT0S")},
        {QStringLiteral("Priority"), QStringLiteral("5")},
    };
    for (const auto& [name, value] : settings) {
        xml += element(2, name, value);
    }
    xml += line(1, QStringLiteral("</Settings>"));
    xml += line(1, QStringLiteral("<Actions Context=\"Author\">"));
    xml += line(2, QStringLiteral("<Exec>"));
    xml += element(3, QStringLiteral("Command"), QLatin1Char('"') + escapeXml(exePath) + QLatin1Char('"'));
    xml += element(3, QStringLiteral("Arguments"), QStringLiteral("--minimized"));
    xml += line(2, QStringLiteral("</Exec>"));
    xml += line(1, QStringLiteral("</Actions>"));
    xml += line(0, QStringLiteral("</Task>"));
    return xml;
}

// Writes the byte order mark FF FE, then each unit low byte first whatever the host's byte order:
// "A" (U+0041) becomes 41 00. A character outside the basic plane is already two units in QString
// and comes out as four bytes.
QByteArray WinAutostart::utf16le(const QString& text) {
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append('\xFF').append('\xFE');
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        bytes.append(static_cast<char>(code & 0xFF)).append(static_cast<char>(code >> 8));
    }
    return bytes;
}

std::optional<QString> WinAutostart::commandOf(const QString& xml) {
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("Command")) {
            QString command = reader.readElementText().trimmed();
            // Needs two characters, so that a lone quote is not taken for both the opening and the
            // closing one. "C:\App\m.exe" in quotes gives the bare path; an unquoted command is
            // returned unchanged.
            if (command.size() >= 2 && command.startsWith(QLatin1Char('"')) &&
                command.endsWith(QLatin1Char('"'))) {
                command = command.mid(1, command.size() - 2);
            }
            return command;
        }
        if (reader.hasError()) {
            break;
        }
        reader.readNext();
    }
    return std::nullopt;
}

// Prefers the folder from the callback and falls back to the system's when there is no callback or
// it gives nothing. An empty result makes enable() give up. The process id in the name, as in
// mirv-autostart-4242.xml, keeps two running processes off each other's file.
QString WinAutostart::xmlPath() const {
    QString folder = _xmlFolder ? _xmlFolder() : QString();
    if (folder.isEmpty()) {
        folder = _system.protectedDir();
    }
    if (folder.isEmpty()) {
        return {};
    }
    return QDir::toNativeSeparators(
        QDir(folder).filePath(QStringLiteral("mirv-autostart-%1.xml").arg(_system.processId())));
}

QCoro::Task<CommandResult> WinAutostart::schtasks(QStringList arguments) {
    return _commands.run(kSchtasks, std::move(arguments), consoleTool(_timing));
}

QCoro::Task<QString> WinAutostart::_user() {
    QPointer<WinAutostart> self(this);
    const QString whoami = QStringLiteral("whoami");
    const CommandOptions options = consoleTool(_timing);
    const QStringList none;
    const CommandResult who = co_await _commands.run(whoami, none, options);
    // The object may have been destroyed during the wait, and the fallback below reads `_system`.
    if (!self) {
        co_return QString();
    }
    const QString account = who.out.trimmed();
    if (who.ok() && !account.isEmpty()) {
        co_return account;
    }
    const QString domain = _system.environment(QStringLiteral("USERDOMAIN"));
    const QString user = _system.environment(QStringLiteral("USERNAME"));
    co_return domain.isEmpty() ? user : domain + QLatin1Char('\\') + user;
}

// Tells only whether the query succeeded, so a failed run of schtasks also reads as not enabled.
// It does not look at which program the task starts; refreshIfStale() does.
QCoro::Task<bool> WinAutostart::isEnabled() {
    QStringList arguments{QStringLiteral("/Query"), QStringLiteral("/TN"), kTaskName};
    const CommandResult result = co_await schtasks(std::move(arguments));
    co_return result.ok();
}

QCoro::Task<bool> WinAutostart::enable() {
    QPointer<WinAutostart> self(this);
    const QString account = co_await _user();
    if (!self) {
        co_return false;
    }
    const QString path = xmlPath();
    if (path.isEmpty()) {
        qWarning("autostart: no protected folder for the task definition");
        co_return false;
    }
    // A leftover of a run that died here must not be reused, nor anything put in its place.
    QFile::remove(path);
    QFile file(path);
    // NewOnly makes the open fail if a file has appeared at this path since the removal, so the
    // definition is never written into a file that someone else created.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qWarning("autostart: cannot write the task definition: %s", qPrintable(file.errorString()));
        co_return false;
    }
    const QByteArray bytes = utf16le(taskXml(_system.executablePath(), account));
    // Flushing here brings out a write error, such as a full disk, while it can still be noticed;
    // schtasks must not get a truncated definition.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // Closed before schtasks starts, so that it reads a complete file that is no longer open here.
    file.close();
    if (!written) {
        QFile::remove(path);
        co_return false;
    }
    // /F replaces a task of the same name, which is what lets refreshIfStale() call this for an
    // existing one.
    QStringList arguments{QStringLiteral("/Create"), QStringLiteral("/F"),
                          QStringLiteral("/TN"),     kTaskName,
                          QStringLiteral("/XML"),    path};
    const CommandResult result = co_await schtasks(std::move(arguments));
    // The scheduler keeps its own copy, so the file goes on success and on failure alike. From
    // here on only locals are used, so no check of `self` is needed.
    QFile::remove(path);
    if (!result.ok()) {
        qWarning("autostart: schtasks /Create failed (%d): %s", result.exitCode,
                 qPrintable((result.err + result.out + result.error).trimmed()));
    }
    co_return result.ok();
}

QCoro::Task<bool> WinAutostart::disable() {
    // /F skips the confirmation question, which nobody could answer here. schtasks treats a
    // missing task as an error, so disabling twice gives false the second time.
    QStringList arguments{QStringLiteral("/Delete"), QStringLiteral("/F"), QStringLiteral("/TN"), kTaskName};
    const CommandResult result = co_await schtasks(std::move(arguments));
    co_return result.ok();
}

QCoro::Task<std::optional<QString>> WinAutostart::queryXml() {
    QStringList arguments{QStringLiteral("/Query"), QStringLiteral("/TN"), kTaskName, QStringLiteral("/XML")};
    const CommandResult result = co_await schtasks(std::move(arguments));
    if (!result.ok()) {
        co_return std::nullopt;
    }
    co_return result.out;
}

// True only when the task named another program and was created again. False covers no task, an
// unreadable one, one already up to date and a failed enable().
QCoro::Task<bool> WinAutostart::refreshIfStale() {
    QPointer<WinAutostart> self(this);
    const std::optional<QString> xml = co_await queryXml();
    if (!self || !xml) {
        co_return false;
    }
    const std::optional<QString> command = commandOf(*xml);
    // An unreadable answer proves nothing; the task stays as it is.
    if (!command) {
        co_return false;
    }
    const QString here = _system.executablePath();
    // A backslash marks a Windows path, where case does not matter: with C:\App\m.exe running, a
    // task for c:\app\M.EXE counts as current and is left alone.
    const Qt::CaseSensitivity paths =
        here.contains(QLatin1Char('\\')) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (QDir::toNativeSeparators(*command).compare(here, paths) == 0) {
        co_return false;
    }
    qInfo("autostart: the task starts another program; creating it again for this one");
    co_return co_await enable();
}

} // namespace mirvalo
