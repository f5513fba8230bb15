// The recovery journal: what the engine has put into the machine's routing, kept whole on disk, so
// that the next start undoes what a run that ended without its teardown left behind.
#include "engine/windows_vpn_controller.h"

#include "engine/bypass_set.h"
#include "engine/core_session.h"
#include "engine/journal_store.h"
#include "engine/tun_adapters.h"
#include "mcore/mcore_api.h"

#include <QFileInfo>

namespace mirvalo {

QString WindowsVpnController::journalPath() const {
    return _journal->path();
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
        const McoreResult running = co_await _core->running();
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
        co_await _routes->undo(left);
        if (!self) {
            done->finish();
            co_return;
        }
        if (left.bypassDelFile) {
            co_await _bypass->undo(*left.bypassDelFile);
            if (!self) {
                done->finish();
                co_return;
            }
        }
    }

    co_await _adapters->dropStale(-1);
    if (!self) {
        done->finish();
        co_return;
    }
    co_await _adapters->dropOrphanRoutes();
    if (!self) {
        done->finish();
        co_return;
    }
    if (!read.journal) {
        _log(QStringLiteral("восстановление: журнал не читается (") + read.why +
             QStringLiteral(") — адаптеры и маршруты на 172.19.0.1 убраны, журнал удаляю"));
    }
    // What this run has laid meanwhile stays in the journal; what the last one left is gone.
    if (_journal->entries.empty())
        QFile::remove(path);
    else
        _journal->save();
    _log(QStringLiteral("восстановление: готово"));
    _endTeardown(done);
}

} // namespace mirvalo
