#pragma once

#include "platform/command_runner.h"

#include <QList>
#include <functional>

namespace mirvalo::test {

// Records every command and answers from a script: the first matching rule wins, anything else
// exits 0 with no output.
class RecordingCommandRunner final : public CommandRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool detached = false;
        QString line() const { return (QStringList{program} + arguments).join(QLatin1Char(' ')); }
    };
    using Rule = std::function<std::optional<CommandResult>(const Call&)>;

    QCoro::Task<CommandResult> run(QString program, QStringList arguments, CommandOptions options) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;

    void addRule(Rule rule) { _rules.append(std::move(rule)); }
    // Answers every command whose line starts with `prefix`.
    void answer(const QString& prefix, CommandResult result);
    static CommandResult exited(int code, QString out = {}, QString err = {});

    QList<Call> calls;
    bool failDetached = false;

private:
    QList<Rule> _rules;
};

} // namespace mirvalo::test
