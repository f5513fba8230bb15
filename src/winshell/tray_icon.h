#pragma once

#include <QString>
#include <functional>

class QMenu;

namespace mirvalo {

// The icon next to the clock, as the runner uses it: Qt's own tray icon in the product, a recorder
// in tests.
class TrayIcon {
public:
    enum class Look { Disconnected, Connecting, Connected };

    virtual ~TrayIcon() = default;
    // Whether the desktop has a tray to put an icon in.
    virtual bool available() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
    virtual void setLook(Look look) = 0;
    virtual void setToolTip(const QString& tip) = 0;
    // The menu of a right click; not owned.
    virtual void setMenu(QMenu* menu) = 0;
    virtual void showMessage(const QString& title, const QString& text) = 0;

    // A click on the icon.
    std::function<void()> clicked;
};

} // namespace mirvalo
