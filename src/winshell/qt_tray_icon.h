#pragma once

#include "winshell/tray_icon.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

namespace mirvalo {

// TrayIcon on QSystemTrayIcon, with the three looks drawn from assets/tray.
class QtTrayIcon final : public QObject, public TrayIcon {
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject* parent = nullptr);

    bool available() const override;
    void setVisible(bool visible) override;
    bool visible() const override;
    void setLook(Look look) override;
    void setToolTip(const QString& tip) override;
    void setMenu(QMenu* menu) override;
    void showMessage(const QString& title, const QString& text) override;

    // Where the icon sits on the screen; empty when the desktop does not say.
    QRect geometry() const { return _icon.geometry(); }
    // The look as an icon, sharp at the sizes trays use.
    static QIcon icon(Look look);

private:
    QSystemTrayIcon _icon;
};

} // namespace mirvalo
