#include "engine/windows_vpn_controller.h"

#include "diag/diag_log.h"
#include "mcore/mcore_api.h"
#include "mcore/mcore_worker.h"
#include "parental/parental_controller.h"

#include <QDir>

namespace mirvalo {

WindowsVpnController::WindowsVpnController(Platform platform, Deps deps, DiagLog& diag, QObject* parent)
    : VpnController(diag, parent)
    , _platform(platform)
    , _deps(deps)
    , _ffi(std::make_unique<McoreWorker>(deps.core)) {
    _makeConfig();
}

WindowsVpnController::WindowsVpnController(Platform platform, Deps deps, DiagSink diag, QObject* parent)
    : VpnController(std::move(diag), parent)
    , _platform(platform)
    , _deps(deps)
    , _ffi(std::make_unique<McoreWorker>(deps.core)) {
    _makeConfig();
}

WindowsVpnController::~WindowsVpnController() = default;

void WindowsVpnController::_makeConfig() {
    _config = std::make_unique<CoreConfig>(_platform, _deps.routing, _deps.parental, _deps.entries,
                                           _deps.resolver, [this](const QString& line) { _log(line); });
}

void WindowsVpnController::_log(const QString& text, bool toDiag) {
    if (toDiag)
        diag(QStringLiteral("win: ") + text);
    if (!_logFile.isOpen()) {
        _logFile.setFileName(QDir(_platform.system.executableDir()).filePath(kLogFile));
        if (!_logFile.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    // Local time without a zone, milliseconds always (the clock has no finer grain).
    const QString stamp =
        _platform.clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    _logFile.write((stamp + QStringLiteral("  ") + text + QLatin1Char('\n')).toUtf8());
    _logFile.flush();
}

CommandOptions WindowsVpnController::_commandOptions(CommandOptions::Encoding encoding) const {
    CommandOptions options;
    options.timeout = _platform.timing.systemCommandTimeout;
    options.encoding = encoding;
    return options;
}

QCoro::Task<int> WindowsVpnController::_run(QString executable, QStringList arguments) {
    QPointer<WindowsVpnController> self(this);
    const QString line =
        QStringLiteral("$ ") + executable + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    // The program itself with its arguments, never a shell line: nothing in them is interpreted.
    const CommandResult result = co_await _platform.commands.run(
        executable, arguments, _commandOptions(CommandOptions::Encoding::SystemCodePage));
    if (!self)
        co_return -1;
    if (!result.started || result.timedOut) {
        _log(line + QStringLiteral("  -> EXC ") + result.error);
        co_return -1;
    }
    _log(line + QStringLiteral("  -> exit ") + QString::number(result.exitCode));
    const QString output = (result.out.trimmed() + QLatin1Char('\n') + result.err.trimmed()).trimmed();
    if (!output.isEmpty())
        _log(QStringLiteral("  | ") + output, result.exitCode != 0);
    co_return result.exitCode;
}

QCoro::Task<CommandResult> WindowsVpnController::_powershell(QString command,
                                                             CommandOptions::Encoding encoding) {
    QStringList arguments;
    arguments << QStringLiteral("-NoProfile") << QStringLiteral("-Command") << command;
    co_return co_await _platform.commands.run(QStringLiteral("powershell"), arguments,
                                              _commandOptions(encoding));
}

std::shared_ptr<PendingStep> WindowsVpnController::_beginTeardown() {
    auto step = std::make_shared<PendingStep>();
    _teardowns.append(step);
    return step;
}

void WindowsVpnController::_endTeardown(const std::shared_ptr<PendingStep>& step) {
    _teardowns.removeAll(step);
    step->finish();
}

QCoro::Task<QStringList> WindowsVpnController::_stopCore() {
    QPointer<WindowsVpnController> self(this);
    const Ms limit = _platform.timing.coreCallLimit;
    QStringList failures;
    if (std::exchange(_tunStarted, false)) {
        const McoreResult tun = co_await _ffi->stopTun(limit);
        if (!tun.ok())
            failures << tun.text;
        if (self && tun.ok() && _journal.tunAdapter) {
            _journal.tunAdapter = false;
            _saveJournal();
        }
        if (!self)
            co_return failures;
    }
    if (std::exchange(_coreStarted, false)) {
        const McoreResult core = co_await _ffi->stop(limit);
        if (!core.ok())
            failures << core.text;
    }
    co_return failures;
}

int WindowsVpnController::_moveSession() {
    ++_session;
    Q_EMIT sessionMoved();
    return _session;
}

bool WindowsVpnController::_parentalBlocksNow() const {
    return _deps.parental.enabled() && !_deps.parental.allowedNow();
}

void WindowsVpnController::_cancelRetry() {
    if (!_retryTimer)
        return;
    _retryTimer->stop();
    // It may be the timer whose signal is running right now.
    _retryTimer->deleteLater();
    _retryTimer = nullptr;
}

void WindowsVpnController::_armRetry(std::function<void()> fire) {
    _cancelRetry();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    _retryTimer = timer;
    QObject::connect(timer, &QTimer::timeout, this, [this, timer, fire = std::move(fire)] {
        if (_retryTimer == timer)
            _retryTimer = nullptr;
        timer->deleteLater();
        fire();
    });
    timer->start(_platform.timing.retryAfterFailure);
}

} // namespace mirvalo
