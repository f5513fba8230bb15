/*
 * Keeps scheduled tasks in a hash and plays the command line that manages them, with exit codes
 * and messages as the tool would print them. run takes the verb from the first argument and the
 * task from /TN; a creation goes through readDefinition, which decodes and checks the XML before
 * the hash is changed. Running a task only raises its counter, and no program is started.
 */
#include "demo/simulated_task_scheduler.h"

#include <QFile>
#include <QXmlStreamReader>

namespace mirvalo {

namespace {

const QString kNotFound = QStringLiteral("ERROR: The system cannot find the file specified.\r\n");
const QString kMalformed = QStringLiteral("ERROR: The task XML is malformed.\r\n");

// `started` is set apart from the exit code: a tool that ran and reported an error differs from
// one that could not be launched.
CommandResult exited(int code, const QString& out = {}, const QString& err = {}) {
    CommandResult r;
    r.started = true;
    r.exitCode = code;
    r.out = out;
    r.err = err;
    return r;
}

// The value after `option` (matched without regard to case), or none.
std::optional<QString> valueOf(const QStringList& args, const QString& option) {
    // Stops one short of the end, so an option in last place counts as having no value.
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i].compare(option, Qt::CaseInsensitive) == 0) {
            return args[i + 1];
        }
    }
    return std::nullopt;
}

bool has(const QStringList& args, const QString& option) {
    return args.contains(option, Qt::CaseInsensitive);
}

} // namespace

// The message is set before the first test, so each early return already carries it, and it is
// cleared on success. `error` must not be null.
std::optional<SimulatedTaskScheduler::Task> SimulatedTaskScheduler::readDefinition(const QByteArray& bytes,
                                                                                   QString* error) {
    *error = kMalformed;
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE) {
        return std::nullopt;
    }
    QString text;
    text.reserve((bytes.size() - 2) / 2);
    // Joins two bytes into one unit, low byte first: 3C 00 becomes "<". The casts keep a byte
    // above 7F from being widened as a negative number.
    for (qsizetype i = 2; i < bytes.size(); i += 2) {
        text.append(QChar(char16_t(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    }
    Task task;
    task.xml = text;
    QXmlStreamReader reader(text);
    QStringList path;
    bool sawTask = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            // A path of one element is the root, and a document with another root is refused
            // below.
            if (path.size() == 1) {
                sawTask = path.first() == QLatin1String("Task");
            }
            const QString where = path.join(QLatin1Char('/'));
            const auto text = [&reader, &path] {
                // readElementText also consumes the closing tag, so the end branch below will not
                // see it and the path must be shortened here. A child element inside the text
                // makes the reader fail, and so the whole definition.
                path.removeLast();
                return reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            };
            // Compared from the root down, so a UserId elsewhere in the document, such as one
            // under a trigger, is not taken for the principal's.
            if (where == QLatin1String("Task/Principals/Principal/UserId")) {
                task.userId = text();
            } else if (where == QLatin1String("Task/Actions/Exec/Command")) {
                task.command = text();
            } else if (where == QLatin1String("Task/Actions/Exec/Arguments")) {
                task.arguments = text();
            }
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    // A string that is not a whole document (an unpaired surrogate, a cut end) is malformed too.
    if (reader.hasError() || !sawTask || !text.isValidUtf16()) {
        return std::nullopt;
    }
    error->clear();
    return task;
}

CommandResult SimulatedTaskScheduler::run(const QStringList& args) {
    const QString verb = args.value(0).toLower();
    const QString name = valueOf(args, QStringLiteral("/TN")).value_or(QString());
    // Task names are compared with case, unlike options and verbs. Without /TN the name is empty.
    const auto found = tasks.find(name);
    if (verb == QLatin1String("/query")) {
        if (found == tasks.end()) {
            return exited(1, {}, kNotFound);
        }
        if (has(args, QStringLiteral("/XML"))) {
            return exited(0, found->xml);
        }
        return exited(
            0, QStringLiteral("\r\nFolder: \\\r\nTaskName                                 Next Run Time "
                              "         Status\r\n%1  N/A                    Ready\r\n")
                   .arg(name, -40));
    }
    if (verb == QLatin1String("/create")) {
        const std::optional<QString> path = valueOf(args, QStringLiteral("/XML"));
        QFile file(path.value_or(QString()));
        // A missing /XML option and a file that cannot be opened give the same answer.
        if (!path || !file.open(QIODevice::ReadOnly)) {
            return exited(1, {}, kNotFound);
        }
        QString error;
        std::optional<Task> task = readDefinition(file.readAll(), &error);
        // The definition is judged before the name, so a malformed file is reported as such even
        // when the task already exists.
        if (!task) {
            return exited(1, {}, error);
        }
        if (found != tasks.end() && !has(args, QStringLiteral("/F"))) {
            return exited(1, {},
                          QStringLiteral("ERROR: Cannot create a file when that file already exists.\r\n"));
        }
        // Replacing a task also sets its run count back to 0.
        tasks.insert(name, *task);
        return exited(0,
                      QStringLiteral("SUCCESS: The scheduled task \"%1\" has successfully been created.\r\n")
                          .arg(name));
    }
    if (verb == QLatin1String("/delete")) {
        if (found == tasks.end()) {
            return exited(1, {}, kNotFound);
        }
        tasks.erase(found);
        return exited(
            0, QStringLiteral("SUCCESS: The scheduled task \"%1\" was successfully deleted.\r\n").arg(name));
    }
    if (verb == QLatin1String("/run")) {
        if (found == tasks.end()) {
            return exited(1, {}, kNotFound);
        }
        ++found->runs;
        return exited(0,
                      QStringLiteral("SUCCESS: Attempted to run the scheduled task \"%1\".\r\n").arg(name));
    }
    return exited(1, {}, QStringLiteral("ERROR: Invalid argument/option - '%1'.\r\n").arg(args.value(0)));
}

} // namespace mirvalo
