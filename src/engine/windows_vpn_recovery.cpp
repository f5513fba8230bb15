// The recovery journal: what the engine has put into the machine's routing, kept whole on disk, so
// that the next start undoes what a run that ended without its teardown left behind.
#include "engine/windows_vpn_controller.h"

#include "engine/bypass_script.h"
#include "engine/v6_block.h"
#include "mcore/mcore_api.h"
#include "mcore/mcore_worker.h"
#include "platform/replace_file.h"

#include <QDir>
#include <QFileInfo>

namespace mirvalo {

namespace {

const QString kHalfMask = QStringLiteral("128.0.0.0");
const QString kHostMask = QStringLiteral("255.255.255.255");

} // namespace

QString WindowsVpnController::journalPath() const {
    const QString dir = _platform.system.protectedDir();
    // No protected folder, no journal: never one in a folder another process could write.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(kJournalFile);
}

void WindowsVpnController::_saveJournal() {
    const QString path = journalPath();
    if (path.isEmpty())
        return;
    if (_journal.empty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            _log(QStringLiteral("журнал восстановления не удалён: ") + path);
        return;
    }
    if (const std::optional<QString> why = replaceFile(path, _journal.toJson()))
        _log(QStringLiteral("журнал восстановления не записан: ") + path + QStringLiteral(": ") + *why);
}

QCoro::Task<> WindowsVpnController::recoverLeftovers() {
    const QString path = journalPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        co_return;
    QPointer<WindowsVpnController> self(this);
    // A connect pressed meanwhile waits for this as for a running teardown.
    const std::shared_ptr<PendingStep> done = _beginTeardown();

    RecoveryJournal::Read read;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        read = RecoveryJournal::fromJson(file.readAll());
    else
        read.why = file.errorString();
    file.close();

    if (read.journal && read.journal->empty()) {
        QFile::remove(path);
        _endTeardown(done);
        co_return;
    }
    if (read.journal) {
        // The journal belongs to a run that is over only while this process's core runs nothing.
        const McoreResult running = co_await _ffi->running(_platform.timing.coreCallLimit);
        if (!self) {
            done->finish();
            co_return;
        }
        if (running.ok() && running.value != 0) {
            _log(QStringLiteral("восстановление: ядро уже работает — журнал не трогаю"));
            _endTeardown(done);
            co_return;
        }
        const RecoveryJournal left = *read.journal;
        _log(QStringLiteral("восстановление: прошлый запуск не снял своё — убираю, что названо в журнале"));
        for (const QString& entry : read.rejected)
            _log(QStringLiteral("восстановление: запись журнала не нашего вида, не трогаю: ") + entry);
        const QString route = QStringLiteral("route");
        const QString netsh = QStringLiteral("netsh");
        for (const QString& network : left.splitRoutes) {
            QStringList args{QStringLiteral("delete"), network, QStringLiteral("mask"), kHalfMask,
                             kTunGateway};
            const int code = co_await _run(route, args);
            if (!self) {
                done->finish();
                co_return;
            }
            _log(QStringLiteral("восстановление: маршрут %1/1 через %2 (ifIndex=%3) -> exit %4")
                     .arg(network, kTunGateway)
                     .arg(left.splitIfIndex)
                     .arg(code));
        }
        if (left.v6Blocked) {
            for (const QString& prefix : kV6BlockPrefixes) {
                QStringList args = v6BlockDeleteArgs(prefix);
                const int code = co_await _run(netsh, args);
                if (!self) {
                    done->finish();
                    co_return;
                }
                _log(QStringLiteral("восстановление: блок IPv6 %1 -> exit %2").arg(prefix).arg(code));
            }
        }
        if (left.serverRoute) {
            QStringList args{QStringLiteral("delete"), left.serverRoute->ip, QStringLiteral("mask"),
                             kHostMask, left.serverRoute->gateway};
            const int code = co_await _run(route, args);
            if (!self) {
                done->finish();
                co_return;
            }
            _log(QStringLiteral("восстановление: маршрут к серверу %1 через %2 -> exit %3")
                     .arg(left.serverRoute->ip, left.serverRoute->gateway)
                     .arg(code));
        }
        if (left.bypassDelFile) {
            // Only our own removal script ever runs, whatever the journal names.
            const QString own = _bypassPath(kBypassDelFile);
            if (own.isEmpty() || *left.bypassDelFile != own) {
                _log(QStringLiteral("восстановление: файл снятия bypass не наш, не запускаю: ") +
                     *left.bypassDelFile);
            } else {
                // The script is checked line by line before netsh runs it, as at every removal.
                co_await _runDelFile(own);
                if (!self) {
                    done->finish();
                    co_return;
                }
                for (const QString& name : {kBypassDelFile, kBypassCtxFile, kBypassAddFile})
                    bypass::removeWithoutLinks(_bypassPath(name));
                _log(QStringLiteral("восстановление: bypass-набор снят (") + own + QLatin1Char(')'));
            }
        }
    }

    co_await _dropStaleTunAdapters(-1);
    if (!self) {
        done->finish();
        co_return;
    }
    co_await _dropOrphanTunRoutes();
    if (!self) {
        done->finish();
        co_return;
    }
    if (!read.journal) {
        _log(QStringLiteral("восстановление: журнал не читается (") + read.why +
             QStringLiteral(") — адаптеры и маршруты на 172.19.0.1 убраны, журнал удаляю"));
    }
    // What this run has laid meanwhile stays in the journal; what the last one left is gone.
    if (_journal.empty())
        QFile::remove(path);
    else
        _saveJournal();
    _log(QStringLiteral("восстановление: готово"));
    _endTeardown(done);
}

} // namespace mirvalo
