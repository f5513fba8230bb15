/*
 * Finds and removes the tunnel's adapters and leftover routes by running PowerShell queries
 * through the command runner and reading their text output. Identification compares a list taken
 * before the core brought its adapter up with fresh lists; removal takes one list and works
 * through it by index. The object can be destroyed while a command runs, so each coroutine holds a
 * QPointer to itself and leaves after an await once that is null. Failures go to the log and not
 * to the caller: a list that could not be read looks like an empty one.
 */
#include "engine/tun_adapters.h"

#include "engine/engine_commands.h"
#include "engine/route_rules.h"
#include "platform/signal_wait.h"

#include <QPointer>

namespace mirvalo {

TunAdapters::TunAdapters(Platform platform, EngineCommands& commands, QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _commands(commands) {}

QCoro::Task<QList<int>> TunAdapters::list() {
    QPointer<TunAdapters> self(this);
    const CommandResult result =
        co_await _commands.powershell(routes::kTunAdaptersQuery, CommandOptions::Encoding::Utf8);
    if (!self)
        co_return {};
    if (!result.started || result.timedOut) {
        _commands.log(QStringLiteral("tun: список адаптеров не получен: ") + result.error);
        co_return {};
    }
    co_return routes::adapterIndexes(result.out);
}

// Compares up to 20 fresh lists with `before`, pausing between rounds. From {7} to {7, 12} the
// answer is 12. From {12} to {12} it is 12 as well, since a lone adapter is taken even when it was
// listed before. From {7} to {7, 12, 15} two are new, so the round is logged and tried again; none
// is the answer when the rounds run out.
QCoro::Task<std::optional<int>> TunAdapters::identify(QList<int> before) {
    QPointer<TunAdapters> self(this);
    for (int round = 0; round < 20; ++round) {
        const QList<int> now = co_await list();
        if (!self)
            co_return std::nullopt;
        QList<int> appeared;
        for (int index : now) {
            if (!before.contains(index))
                appeared << index;
        }
        if (appeared.size() == 1)
            co_return appeared.first();
        if (appeared.isEmpty() && now.size() == 1)
            co_return now.first();
        if (now.size() > 1) {
            _commands.log(QStringLiteral("tun: адаптеров tun2socks несколько: ") +
                          routes::indexList(now, '{', '}') + QStringLiteral(" (было ") +
                          routes::indexList(before, '{', '}') + QLatin1Char(')'));
        }
        co_await pauseFor(this, _platform.timing.tunResolvePause);
        if (!self)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<> TunAdapters::dropStale(int keep) {
    QPointer<TunAdapters> self(this);
    QList<int> stale = co_await list();
    if (!self)
        co_return;
    stale.removeAll(keep);
    if (stale.isEmpty())
        co_return;
    _commands.log(QStringLiteral("tun: адаптеры от прошлых запусков: ") + routes::indexList(stale, '[', ']') +
                  QStringLiteral(" — пробую убрать"));
    for (int index : stale) {
        const QString remove = routes::removeAdapterQuery(index);
        const CommandResult result = co_await _commands.powershell(remove, CommandOptions::Encoding::Utf8);
        if (!self)
            co_return;
        // A command that did not start or timed out ends the whole removal. A non-zero exit code
        // does not: it is logged and the next index follows.
        if (!result.started || result.timedOut) {
            _commands.log(QStringLiteral("tun: уборка адаптеров EXC: ") + result.error);
            co_return;
        }
        _commands.log(QStringLiteral("tun: удаление ifIndex=%1 -> exit %2").arg(index).arg(result.exitCode));
    }
}

QCoro::Task<> TunAdapters::dropOrphanRoutes() {
    QPointer<TunAdapters> self(this);
    const CommandResult result =
        co_await _commands.powershell(routes::kOrphanRoutesQuery, CommandOptions::Encoding::Utf8);
    if (!self)
        co_return;
    if (!result.started || result.timedOut) {
        _commands.log(QStringLiteral("чистка маршрутов EXC: ") + result.error);
        co_return;
    }
    // The output is read as what remains after the removal: empty or "0" passes silently, other
    // text is logged.
    const QString left = result.out.trimmed();
    if (!left.isEmpty() && left != QLatin1String("0"))
        _commands.log(QStringLiteral("чистка маршрутов на ") + routes::kTunGateway +
                      QStringLiteral(": осталось ") + left);
}

} // namespace mirvalo
