#pragma once

#include "platform/command_runner.h"
#include "platform/system_info.h"
#include "platform/timing.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

namespace mirvalo {

// Start with Windows: a Task Scheduler task that runs this executable with "--minimized" at the
// user's logon, queried, created and deleted with `schtasks`. Autostart is on exactly while the task
// exists; nothing here keeps a copy of that.
class WinAutostart : public QObject {
    Q_OBJECT
public:
    static inline const QString kTaskName = QStringLiteral("MirvaloAutostart");
    // The first start's automatic enabling succeeded once; never cleared.
    static inline const QString kInitKey = QStringLiteral("m_win_autostart_init");

    // `xmlFolder` gives the folder the task definition is written to for `schtasks`; empty: the
    // client's protected folder (a definition in a folder the user can write could be swapped
    // before `schtasks` reads it, and the task starts the client elevated).
    WinAutostart(CommandRunner& commands, SystemInfo& system, const Timing& timing,
                 std::function<QString()> xmlFolder = {}, QObject* parent = nullptr);

    QCoro::Task<bool> isEnabled();
    // True when the task was created (or replaced).
    QCoro::Task<bool> enable();
    // True when the task was deleted.
    QCoro::Task<bool> disable();
    // The task's definition as the scheduler keeps it; none when there is no task or no answer.
    QCoro::Task<std::optional<QString>> queryXml();
    // A task left by an executable that has moved since (an update to another folder, a copied
    // installation) starts nothing: when the task exists and its command is another program, create
    // it again for this one. A missing task stays missing. True when it was re-created.
    QCoro::Task<bool> refreshIfStale();

    // The task definition for `exePath` and `account`.
    static QString taskXml(const QString& exePath, const QString& account);
    // The byte-order mark 0xFF 0xFE and the text's UTF-16 code units, low byte first.
    static QByteArray utf16le(const QString& text);
    // The command of a task definition, without its quotes; none when it has none.
    static std::optional<QString> commandOf(const QString& xml);

    // Where `enable` writes the definition.
    QString xmlPath() const;

private:
    // The user account: `whoami`, else USERDOMAIN\USERNAME from the environment.
    QCoro::Task<QString> _user();
    QCoro::Task<CommandResult> schtasks(QStringList arguments);

    CommandRunner& _commands;
    SystemInfo& _system;
    const Timing& _timing;
    std::function<QString()> _xmlFolder;
};

} // namespace mirvalo
