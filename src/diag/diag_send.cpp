/*
 * Uploads a marker, the extension lines and the buffered journal in that order, stopping at the
 * first refused marker or batch, while `_sending` stays set across the awaits to turn away a
 * second call.
 */
#include "diag/diag_send.h"

#include "diag/diag_log.h"

#include <QPointer>
#include <exception>

namespace mirvalo {

namespace {

// The uploader's answer; a failure counts as a refusal.
QCoro::Task<bool> uploadGuarded(DiagLog::Uploader upload, QStringList lines) {
    // An exception escaping here would skip the reset of `_sending` and block later sends.
    try {
        co_return co_await upload(std::move(lines));
    } catch (const std::exception&) {
        co_return false;
    } catch (...) {
        co_return false;
    }
}

} // namespace

QCoro::Task<bool> sendDiagNow(DiagLog* log, QStringList extensionLines) {
    QPointer<DiagLog> self(log);
    if (!self || !self->uploader() || self->_sending) {
        co_return false;
    }
    self->_sending = true;
    const DiagLog::Uploader upload = self->uploader();
    const QString marker = QStringLiteral("diag: журнал вручную, ") + QStringLiteral("windows") +
                           QStringLiteral(", строк расширения ") + QString::number(extensionLines.size());
    const QStringList markerLines(marker);
    bool accepted = co_await uploadGuarded(upload, markerLines);
    // The journal may be destroyed during any await, so `self` is checked before each further use.
    if (!self) {
        co_return false;
    }
    // 900 lines go as 400, 400 and 100; an empty list sends nothing.
    for (qsizetype at = 0; accepted && at < extensionLines.size(); at += DiagLog::kBatchSize) {
        accepted = co_await uploadGuarded(upload, extensionLines.mid(at, DiagLog::kBatchSize));
        if (!self) {
            co_return false;
        }
    }
    if (!accepted) {
        self->_sending = false;
        co_return false;
    }
    // Returns at once if a flush is already running; its outcome does not change the result.
    co_await self->flushNow();
    if (!self) {
        co_return false;
    }
    self->_sending = false;
    co_return true;
}

} // namespace mirvalo
