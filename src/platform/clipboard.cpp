#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mirvalo {

namespace {
// Null without a GUI application (a test run without a display).
QClipboard* board() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}
} // namespace

void SystemClipboard::setText(const QString& text) {
    if (QClipboard* b = board()) {
        b->setText(text);
    }
}

QString SystemClipboard::text() const {
    const QClipboard* b = board();
    return b != nullptr ? b->text() : QString();
}

} // namespace mirvalo
