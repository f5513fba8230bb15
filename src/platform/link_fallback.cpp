/*
 * Keeps the link of a failed opening until an attempt succeeds or it is cleared; `copy` works with
 * the link and clipboard that the last `offer` left.
 */
#include "platform/link_fallback.h"

#include "platform/clipboard.h"

namespace mirvalo {

LinkFallback::LinkFallback(QObject* parent)
    : QObject(parent) {}

void LinkFallback::offer(const QString& link, Clipboard* clipboard) {
    // Held without ownership: the clipboard must outlive any later `copy`.
    _clipboard = clipboard;
    _link = clipboard ? link : QString();
    _copied = false;
    Q_EMIT changed();
}

void LinkFallback::clear() {
    if (!_link.isEmpty() || _copied) {
        _link.clear();
        _copied = false;
        Q_EMIT changed();
    }
}

void LinkFallback::settle(const QString& link, bool opened, Clipboard* clipboard) {
    if (opened) {
        clear();
    } else {
        offer(link, clipboard);
    }
}

void LinkFallback::copy() {
    if (_link.isEmpty() || _clipboard == nullptr) {
        return;
    }
    _clipboard->setText(_link);
    _copied = true;
    Q_EMIT changed();
}

} // namespace mirvalo
