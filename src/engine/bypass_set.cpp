/*
 * Builds a list of IPv4 prefixes, writes an add script and a matching removal script for them, and
 * runs these through netsh as background coroutines. Laying and removal are each tracked by a
 * shared step, so that a removal waits for a running addition and the next connect waits for a
 * running removal. The removal script on disk, the journal entry naming it and the context file
 * outlive the process, which lets a later run judge or undo the set. Coroutines hold a QPointer to
 * the object and test it after a wait, before touching members again.
 */
#include "engine/bypass_set.h"

#include "engine/engine_commands.h"
#include "engine/host_resolver.h"
#include "engine/journal_store.h"
#include "engine/route_table.h"
#include "mcore/mcore_api.h"
#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_rules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace mirvalo {

namespace {

QString orNull(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

// Whether something is at `path`, a link that points nowhere included.
bool present(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, hence the second test. An empty
    // path, which path() gives without a protected folder, counts as nothing there.
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}

} // namespace

// Deps holds references, so the objects behind them must outlive this one and its background
// steps.
BypassSet::BypassSet(Platform platform, Deps deps, std::function<int()> session, QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _deps(deps)
    , _session(std::move(session)) {}

QString BypassSet::path(const QString& name) const {
    // Never the temporary folder: any process of the user could plant or swap a script there, and
    // the engine runs these with administrator rights.
    const QString dir = _platform.system.protectedDir();
    // QDir treats an empty name as the current folder, so joining without this test would point
    // the scripts there.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

QCoro::Task<> BypassSet::settleBeforeConnect(bool sweep) {
    QPointer<BypassSet> self(this);
    // The local copy keeps the step alive during the wait, even if the member is replaced
    // meanwhile.
    if (const std::shared_ptr<PendingStep> removal = _removing) {
        _deps.commands.log(QStringLiteral("bypass: жду незавершённое снятие прошлого набора"));
        co_await removal->wait(_platform.timing.engineWaitLimit);
        if (!self)
            co_return;
        // A newer removal may have taken the slot during the wait; it must stay there to be waited
        // for.
        if (_removing == removal)
            _removing.reset();
    }
    // The sweep is awaited because its verdict in _leftoverValid is read later by lay(). A removal
    // goes on in the background.
    if (sweep)
        co_await sweepOrphans();
    else
        startRemoval();
}

void BypassSet::startLaying(int session, bool russiaAccess) {
    auto step = std::make_shared<PendingStep>();
    // Stored before lay() is called, so that a remove() arriving at any suspension of it finds the
    // step to wait for.
    _adding = step;
    PendingStep::track(lay(session, russiaAccess), step);
}

// Keeping touches no state: the files, _delFile and the journal entry remain, so a later removal
// still finds the set.
void BypassSet::keepOrStartRemoval(bool keep) {
    if (keep)
        _deps.commands.log(QStringLiteral("bypass: сохраняю набор (смена страны)"));
    else
        startRemoval();
}

void BypassSet::startRemoval() {
    auto step = std::make_shared<PendingStep>();
    _removing = step;
    PendingStep::track(remove(), step);
}

// Gathers prefixes first and touches the disk only once they are complete and the session still
// matches. With parental control on, neither source adds anything and the empty list ends the
// call.
QCoro::Task<> BypassSet::lay(int session, bool russiaAccess) {
    QPointer<BypassSet> self(this);
    const std::optional<QString> routedGateway = _deps.routes.routedGateway();
    if (!routedGateway)
        co_return;
    const QString gateway = *routedGateway;
    // Everything that goes into a script is checked against the form the script allows.
    if (!bypass::isIpv4Address(gateway)) {
        _deps.commands.log(QStringLiteral("bypass: шлюз \"") + gateway +
                           QStringLiteral("\" — не адрес IPv4, пропуск"));
        co_return;
    }
    const auto outbound = co_await _deps.routes.outboundPath();
    if (!self)
        co_return;
    if (!outbound) {
        _deps.commands.log(QStringLiteral("bypass: не найден физический ifIndex — пропуск"));
        co_return;
    }
    const int index = outbound->index;
    const bool parental = _deps.parental.enabled();

    QStringList prefixes;
    if (!parental) {
        for (const QString& host : normalizeHosts(_deps.routing.sitesDirect())) {
            const ResolveResult resolved =
                co_await _deps.resolver.resolveIPv4(host, _platform.timing.dnsResolveTimeout);
            if (!self)
                co_return;
            for (const QString& address : resolved.addresses) {
                if (bypass::isIpv4Address(address))
                    prefixes << address + QStringLiteral("/32");
            }
        }
    }
    if (_deps.routing.mode() == RouteMode::smart && !russiaAccess && !parental) {
        QFile cidrs(
            QDir(mcoreAssetDir(_platform.system.executableDir())).filePath(QStringLiteral("ru_cidrs.txt")));
        if (!cidrs.exists()) {
            _deps.commands.log(QStringLiteral("bypass: ru_cidrs.txt не найден в ассетах"));
        } else if (!cidrs.open(QIODevice::ReadOnly)) {
            _deps.commands.log(QStringLiteral("bypass: чтение ru_cidrs.txt EXC: ") + cidrs.errorString());
        } else {
            // Bad lines are dropped here because one line of another form would make the check
            // before the run refuse the whole script.
            int skipped = 0;
            for (const QString& line : QString::fromUtf8(cidrs.readAll()).split(QLatin1Char('\n'))) {
                const QString prefix = line.trimmed();
                if (prefix.isEmpty())
                    continue;
                if (bypass::isIpv4Prefix(prefix))
                    prefixes << prefix;
                else
                    ++skipped;
            }
            if (skipped > 0)
                _deps.commands.log(
                    QStringLiteral("bypass: ru_cidrs.txt — пропущено строк не в виде префикса IPv4: %1")
                        .arg(skipped));
        }
    }
    // Two sites on one address would make the same route twice, which netsh refuses.
    prefixes.removeDuplicates();
    if (prefixes.isEmpty())
        co_return;
    // Resolving may have taken long enough for the session to change. Nothing is written yet, so
    // leaving here needs no cleanup.
    if (session != _session()) {
        _deps.commands.log(QStringLiteral("bypass: сессия устарела до применения — пропуск"));
        co_return;
    }

    const QString dir = _platform.system.protectedDir();
    if (dir.isEmpty()) {
        _deps.commands.log(QStringLiteral("bypass: защищённой папки нет — набор не раскладываю"));
        co_return;
    }
    const QString addPath = path(bypass::kAddFile);
    const QString delPath = path(bypass::kDelFile);
    // In the journal before the files exist, so that no set is ever laid without it.
    _deps.journal.entries.bypassDelFile = delPath;
    _deps.journal.save();
    if (auto failed =
            bypass::writeFiles(dir, prefixes, index, gateway, routeModeName(_deps.routing.mode()))) {
        _deps.commands.log(QStringLiteral("bypass add EXC: ") + *failed);
        _deps.journal.entries.bypassDelFile.reset();
        _deps.journal.save();
        co_return;
    }
    // From here on the early returns leave this and the journal entry set, so a later removal can
    // still take out routes that were added.
    _delFile = delPath;

    QElapsedTimer timer;
    timer.start();
    // Rebuilt from the same inputs as the written file, so any change to it between writing and
    // running shows as a difference.
    const QByteArray expected = bypass::addScript(prefixes, index, gateway);
    const std::optional<CommandResult> result =
        co_await runScript(addPath, bypass::ScriptKind::add, expected);
    if (!self || !result)
        co_return;
    if (!result->started || result->timedOut) {
        _deps.commands.log(QStringLiteral("bypass add EXC: ") + result->error);
        co_return;
    }
    _deps.commands.log(QStringLiteral("bypass: %1 маршрутов через ifIndex=%2 gw=%3 (netsh exit=%4, %5 мс)")
                           .arg(prefixes.size())
                           .arg(index)
                           .arg(gateway)
                           .arg(result->exitCode)
                           .arg(timer.elapsed()));
    // A non-zero exit does not have to mean that no routes are there: netsh refuses a route that
    // already exists, and a leftover set judged to fit this network may hold them. Without such a
    // set the result is inactive.
    _active = result->exitCode == 0 ? true : _leftoverValid;
    // The session is checked again because it can move on while netsh runs, say from 5 to 6. The
    // routes then belong to no session and are taken out here, with the journal entry cleared
    // last.
    if (session == _session())
        co_return;

    _deps.commands.log(QStringLiteral("bypass: сессия устарела после добавления — снимаю сразу"));
    co_await runDelFile(delPath);
    if (!self)
        co_return;
    bypass::removeWithoutLinks(delPath);
    _active = false;
    _delFile.reset();
    _deps.journal.entries.bypassDelFile.reset();
    _deps.journal.save();
}

bool BypassSet::refused(const QString& path, bypass::ScriptKind kind,
                        const std::optional<QByteArray>& expected) {
    const std::optional<QString> why = bypass::refuseScript(path, kind, expected);
    if (!why)
        return false;
    _deps.commands.log(QStringLiteral("bypass: ") + QFileInfo(path).fileName() +
                       QStringLiteral(" не запускаю (") + *why + QStringLiteral(") — удаляю"));
    bypass::removeWithoutLinks(path);
    return true;
}

QCoro::Task<std::optional<CommandResult>> BypassSet::runScript(QString path, bypass::ScriptKind kind,
                                                               std::optional<QByteArray> expected) {
    // Checked right before the run, with no suspension in between. Path and expected bytes are
    // taken by value, so they stay valid across the wait.
    if (refused(path, kind, expected))
        co_return std::nullopt;
    co_return co_await _deps.commands.netshScript(path);
}

// Reports its outcome to the log alone and leaves files and state to the callers. A dangling link
// passes the presence test, so that the refusal removes it.
QCoro::Task<> BypassSet::runDelFile(QString path) {
    if (!present(path))
        co_return;
    QPointer<BypassSet> self(this);
    QElapsedTimer timer;
    timer.start();
    const std::optional<CommandResult> result =
        co_await runScript(path, bypass::ScriptKind::del, std::nullopt);
    if (!self || !result)
        co_return;
    if (!result->started || result->timedOut) {
        _deps.commands.log(QStringLiteral("bypass del EXC: ") + result->error);
        co_return;
    }
    _deps.commands.log(
        QStringLiteral("bypass: снято (netsh exit=%1, %2 мс)").arg(result->exitCode).arg(timer.elapsed()));
}

QCoro::Task<> BypassSet::remove() {
    QPointer<BypassSet> self(this);
    // Routes added after the removal script had run would stay behind, so the addition is waited
    // for first.
    const std::shared_ptr<PendingStep> adding = _adding;
    if (adding) {
        co_await adding->wait(_platform.timing.engineWaitLimit);
        if (!self)
            co_return;
    }
    // Without a set laid in this run, the standard path may still hold an earlier run's script.
    const QString delPath = _delFile.value_or(path(bypass::kDelFile));
    co_await runDelFile(delPath);
    if (!self)
        co_return;
    if (!delPath.isEmpty()) {
        bypass::removeWithoutLinks(delPath);
        bypass::removeWithoutLinks(path(bypass::kCtxFile));
    }
    _active = false;
    _delFile.reset();
    _deps.journal.entries.bypassDelFile.reset();
    _deps.journal.save();
    // Cleared only if no newer laying has replaced the step this call waited for.
    if (_adding == adding)
        _adding.reset();
}

QCoro::Task<> BypassSet::sweepOrphans() {
    QPointer<BypassSet> self(this);
    // Reset first, so that a verdict from an earlier connect cannot survive an early return.
    _leftoverValid = false;
    const QString delPath = path(bypass::kDelFile);
    if (!present(delPath))
        co_return;
    // A removal script that the engine did not write is no set of ours, whatever its context says.
    if (refused(delPath, bypass::ScriptKind::del, std::nullopt)) {
        bypass::removeWithoutLinks(path(bypass::kCtxFile));
        co_return;
    }
    std::optional<QString> stored;
    const QString ctxPath = path(bypass::kCtxFile);
    QFile ctx(ctxPath);
    // Only the file itself is read, never what a link points to.
    if (!QFileInfo(ctxPath).isSymLink() && ctx.open(QIODevice::ReadOnly))
        stored = QString::fromUtf8(ctx.read(256)).trimmed();
    ctx.close();
    const std::optional<QString> current = co_await contextKey();
    if (!self)
        co_return;
    if (stored && current && !stored->isEmpty() && *stored == *current) {
        _deps.commands.log(QStringLiteral("bypass: набор от прошлой сессии лёг в ту же сеть (") + *stored +
                           QStringLiteral(") — уборка не нужна, пропускаю"));
        _leftoverValid = true;
        co_return;
    }
    _deps.commands.log(QStringLiteral("bypass: контекст сменился (было \"") + orNull(stored) +
                       QStringLiteral("\", стало \"") + orNull(current) +
                       QStringLiteral("\") — снимаю старый набор"));
    co_await runDelFile(delPath);
}

QCoro::Task<> BypassSet::undo(QString journalDelFile) {
    // Only our own removal script ever runs, whatever the journal names.
    const QString own = path(bypass::kDelFile);
    // The empty test comes first because an empty journal path would otherwise equal an empty own
    // path.
    if (own.isEmpty() || journalDelFile != own) {
        _deps.commands.log(QStringLiteral("восстановление: файл снятия bypass не наш, не запускаю: ") +
                           journalDelFile);
        co_return;
    }
    QPointer<BypassSet> self(this);
    // The script is checked line by line before netsh runs it, as at every removal.
    co_await runDelFile(own);
    if (!self)
        co_return;
    for (const QString& name : {bypass::kDelFile, bypass::kCtxFile, bypass::kAddFile})
        bypass::removeWithoutLinks(path(name));
    _deps.commands.log(QStringLiteral("восстановление: bypass-набор снят (") + own + QLatin1Char(')'));
}

// Must keep the field order and separator that writeFiles() uses for the context file, since
// sweepOrphans() compares the two as plain text. The mode is part of it because the set's contents
// depend on the mode.
QCoro::Task<std::optional<QString>> BypassSet::contextKey() {
    QPointer<BypassSet> self(this);
    const auto outbound = co_await _deps.routes.outboundPath();
    if (!self || !outbound)
        co_return std::nullopt;
    co_return outbound->gateway + QLatin1Char('|') + QString::number(outbound->index) + QLatin1Char('|') +
        routeModeName(_deps.routing.mode());
}

} // namespace mirvalo
