#pragma once

#include "platform/command_runner.h"

#include <QHash>
#include <QStringList>

namespace mirvalo {

// The Task Scheduler of the simulated Windows host, as `schtasks` shows it: /Query (also with /XML),
// /Create with /XML (and /F to replace), /Delete and /Run. It reads a definition file the way
// Windows does: UTF-16 little-endian behind its byte-order mark and well-formed, else "malformed".
class SimulatedTaskScheduler {
public:
    struct Task {
        QString xml; // the definition as it was read
        QString userId;
        QString command;
        QString arguments;
        int runs = 0; // started by /Run
    };

    // The answer to `schtasks` with these arguments (text as the tool writes it, decoded later).
    CommandResult run(const QStringList& arguments);

    QHash<QString, Task> tasks;

    // Reads a definition file as Windows does; none, with the tool's message in `error`, when it
    // would refuse it.
    static std::optional<Task> readDefinition(const QByteArray& bytes, QString* error);
};

} // namespace mirvalo
