/*
 * Saves a window's rectangle after it settles and puts it back at the next start. Geometry signals
 * restart a timer through `changed()`, and its timeout calls `save()`; `restore()` decodes the
 * stored text and lets `placed()` fit it to the present screens. The window and the store are held
 * by reference and must outlive this object, whose destructor may still save.
 */
#include "ui/window_placement.h"

#include "platform/key_value_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace mirvalo {

namespace {

// Enough of the title bar must lie on a screen for the user to grab it.
constexpr int kGrip = 48;

} // namespace

WindowPlacement::WindowPlacement(QWindow& window, KeyValueStore& settings, QObject* parent)
    : QObject(parent)
    , _window(window)
    , _settings(settings) {
    // Starting a running single-shot timer begins its 400 ms anew, so a long drag is written once,
    // 400 ms after its last move.
    _settle.setSingleShot(true);
    _settle.setInterval(400);
    connect(&_settle, &QTimer::timeout, this, &WindowPlacement::save);
    for (auto signal :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged}) {
        connect(&_window, signal, this, &WindowPlacement::changed);
    }
}

WindowPlacement::~WindowPlacement() {
    if (_settle.isActive()) {
        save();
    }
}

std::optional<QRect> WindowPlacement::decode(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    // Only the size must be positive: x and y may be negative, as on a monitor left of the primary
    // one.
    if (values[2] <= 0 || values[3] <= 0) {
        return std::nullopt;
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

QString WindowPlacement::encode(QRect rect) {
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QRect WindowPlacement::placed(std::optional<QRect> stored, QRect initial, QSize minimum,
                              const QList<QRect>& screens, QRect primary) {
    if (!stored) {
        // Returned as it is, neither grown to the minimum nor checked against the screens.
        return initial;
    }
    QRect rect(stored->topLeft(), stored->size().expandedTo(minimum));
    // A window larger than the primary screen would not fit when it moves there.
    const auto onScreen = [&rect](QRect screen) {
        // The top strip has to show on a single screen, 48 wide and at least one row high. On a
        // screen 1920 wide starting at 0, a wide window at x 1872 still counts and one at x 1880,
        // showing 40, does not.
        const QRect grip(rect.x(), rect.y(), rect.width(), std::min(kGrip, rect.height()));
        const QRect seen = grip.intersected(screen);
        return seen.width() >= std::min(kGrip, rect.width()) && seen.height() > 0;
    };
    if (std::any_of(screens.begin(), screens.end(), onScreen) || primary.isEmpty()) {
        return rect;
    }
    // The minimum is applied last, so it wins over a smaller screen.
    rect.setSize(rect.size().boundedTo(primary.size()).expandedTo(minimum));
    rect.moveCenter(primary.center());
    // Centring a window 1200 high on a screen 1000 high from 0 puts its top at -100; this brings
    // it back to 0, so that the overhang falls at the bottom.
    rect.moveTop(std::max(rect.top(), primary.top()));
    rect.moveLeft(std::max(rect.left(), primary.left()));
    return rect;
}

void WindowPlacement::restore() {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens << screen->availableGeometry();
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect rect =
        placed(decode(_settings.string(kKey).value_or(QString())), _window.geometry(), _window.minimumSize(),
               screens, primary ? primary->availableGeometry() : QRect());
    _window.setGeometry(rect);
    // Setting the geometry can fire the change signals; without this stop the restored place would
    // be written back.
    _settle.stop();
}

void WindowPlacement::save() {
    _settle.stop();
    // A minimised, maximised or full-screen window keeps the place it had as a normal one.
    if ((_window.windowStates() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return;
    }
    _settings.setString(kKey, encode(_window.geometry()));
}

void WindowPlacement::changed() {
    _settle.start();
}

} // namespace mirvalo
