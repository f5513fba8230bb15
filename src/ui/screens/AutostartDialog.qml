import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The first start's note that the client now starts with Windows, with a way to turn it off at once.
// "Got it", a tap outside or Escape leave autostart on.
MDialog {
    id: dialog
    // "Turn off" is deleting the task; the note stays until it is done.
    property bool busy: false
    signal turnOff()
    signal dismissed()

    title: Texts.t("autostart.title")
    text: Texts.t("autostart.body")
    closePolicy: busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onOpened: okButton.forceActiveFocus()
    onClosed: dismissed()

    MButton {
        objectName: "autostartOff"
        Layout.fillWidth: dialog.stacked
        outlined: true
        active: !dialog.busy
        label: Texts.t("autostart.off")
        onTapped: dialog.turnOff()
    }
    MButton {
        id: okButton
        objectName: "autostartOk"
        Layout.fillWidth: dialog.stacked
        active: !dialog.busy
        label: Texts.t("autostart.ok")
        onTapped: dialog.close()
    }
}
