/*
 * Turns the application's input events into one flag that QML can bind to. The object installs
 * itself as an event filter on the application, so navigation keys and presses are seen whichever
 * object they are meant for. It only observes: each event continues to its receiver.
 */
#include "ui/keyboard_focus.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace mirvalo {

KeyboardFocus::KeyboardFocus(QObject* parent)
    : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

KeyboardFocus::~KeyboardFocus() {
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            setShown(true);
            break;
        default:
            break;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setShown(false);
        break;
    default:
        break;
    }
    // The base filter returns false, which lets the event through.
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::setShown(bool shown) {
    // Repeated keys or clicks notify only when the flag really flips.
    if (_shown != shown) {
        _shown = shown;
        Q_EMIT shownChanged();
    }
}

} // namespace mirvalo
