/*
 * Forwards the tray calls to one QSystemTrayIcon and turns its activation signal into the
 * `clicked` callback. Each look is rendered from an SVG resource into a set of pixmaps, both for
 * the first icon in the constructor and on a later change of look. The icon stays hidden until
 * setVisible(true).
 */
#include "winshell/qt_tray_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace mirvalo {

QtTrayIcon::QtTrayIcon(QObject* parent)
    : QObject(parent) {
    _icon.setIcon(icon(Look::Disconnected));
    QObject::connect(
        &_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            // A right click arrives as Context and is left to the menu. `clicked` is tested at
            // click time, since its owner may set it late or clear it.
            if ((why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) && clicked) {
                clicked();
            }
        });
}

QIcon QtTrayIcon::icon(Look look) {
    const char* file = look == Look::Connected    ? ":/tray/connected.svg"
                       : look == Look::Connecting ? ":/tray/connecting.svg"
                                                  : ":/tray/disconnected.svg";
    QSvgRenderer svg{QString::fromLatin1(file)};
    QIcon out;
    // Drawn per size rather than scaled from one picture, so 16 px stays crisp.
    for (const int size : {16, 20, 24, 32, 40, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents; without this the icon's background could show
        // garbage.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        out.addPixmap(pixmap);
    }
    return out;
}

bool QtTrayIcon::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::setVisible(bool visible) {
    _icon.setVisible(visible);
}

bool QtTrayIcon::visible() const {
    return _icon.isVisible();
}

void QtTrayIcon::setLook(Look look) {
    _icon.setIcon(icon(look));
}

void QtTrayIcon::setToolTip(const QString& tip) {
    _icon.setToolTip(tip);
}

void QtTrayIcon::setMenu(QMenu* menu) {
    _icon.setContextMenu(menu);
}

void QtTrayIcon::showMessage(const QString& title, const QString& text) {
    _icon.showMessage(title, text, QSystemTrayIcon::Information);
}

} // namespace mirvalo
