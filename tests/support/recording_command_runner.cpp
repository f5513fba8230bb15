/*
 * Records each command before answering it from the rules, in the order they were added, and
 * starts no process.
 */
#include "support/recording_command_runner.h"

namespace mirvalo::test {

QCoro::Task<CommandResult> RecordingCommandRunner::run(QString program, QStringList arguments,
                                                       CommandOptions /*options*/) {
    const Call call{program, arguments, false};
    calls.append(call);
    for (const Rule& rule : _rules) {
        if (auto result = rule(call)) {
            co_return *result;
        }
    }
    co_return exited(0);
}

// Rules are not asked here; failDetached alone decides the result, and the call is recorded either
// way.
bool RecordingCommandRunner::startDetached(const QString& program, const QStringList& arguments) {
    calls.append(Call{program, arguments, true});
    return !failDetached;
}

// The prefix is plain text, not whole words: "ip route" also matches "ip routes". Add a narrower
// prefix before a wider one, or it is never reached.
void RecordingCommandRunner::answer(const QString& prefix, CommandResult result) {
    addRule([prefix, result](const Call& call) -> std::optional<CommandResult> {
        if (call.line().startsWith(prefix)) {
            return result;
        }
        return std::nullopt;
    });
}

CommandResult RecordingCommandRunner::exited(int code, QString out, QString err) {
    CommandResult r;
    r.started = true;
    r.exitCode = code;
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
}

} // namespace mirvalo::test
