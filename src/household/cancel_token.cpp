#include "household/cancel_token.h"

#include <QTimer>

namespace mirvalo {

void CancelToken::cancel() {
    if (_cancelled) {
        return;
    }
    _cancelled = true;
    // The steps that end inside the signal may drop the last other references.
    const std::shared_ptr<CancelToken> keep = weak_from_this().lock();
    Q_EMIT aborted();
}

void CancelToken::cancelSoon() {
    QTimer::singleShot(0, this, [this] { cancel(); });
}

} // namespace mirvalo
