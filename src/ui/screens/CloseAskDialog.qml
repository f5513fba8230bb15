import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The first close's question: keep the client running next to the clock, or close it completely.
// A tap outside or Escape closes it without an answer.
MDialog {
    id: dialog
    signal answered(bool keepRunning)
    signal dismissed()
    property bool _answered: false

    title: Texts.t("closeAsk.title")
    text: Texts.t("closeAsk.body")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: _answered = false
    onOpened: trayButton.forceActiveFocus()
    onClosed: {
        if (!_answered)
            dismissed()
    }
    function answer(keepRunning) {
        _answered = true
        close()
        answered(keepRunning)
    }

    MButton {
        objectName: "closeAskQuit"
        Layout.fillWidth: dialog.stacked
        outlined: true
        label: Texts.t("closeAsk.quit")
        onTapped: dialog.answer(false)
    }
    MButton {
        id: trayButton
        objectName: "closeAskTray"
        Layout.fillWidth: dialog.stacked
        label: Texts.t("closeAsk.tray")
        onTapped: dialog.answer(true)
    }
}
