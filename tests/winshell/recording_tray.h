#pragma once

#include "winshell/tray_icon.h"

#include <QStringList>

namespace mirvalo::test {

// A tray icon that records what the runner shows; `present` plays a desktop with or without a tray.
class RecordingTray final : public TrayIcon {
public:
    bool available() const override { return present; }
    void setVisible(bool visible) override { _visible = visible && present; }
    bool visible() const override { return _visible; }
    void setLook(Look value) override { look = value; }
    void setToolTip(const QString& value) override { tip = value; }
    void setMenu(QMenu* value) override { menu = value; }
    void showMessage(const QString& title, const QString& text) override { balloons << title + " / " + text; }

    bool present = true;
    Look look = Look::Disconnected;
    QString tip;
    QMenu* menu = nullptr;
    QStringList balloons;

private:
    bool _visible = false;
};

} // namespace mirvalo::test
