import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// Asked before a page with unsaved edits is left, by whatever route: save them (then leave),
// discard them (and leave), or stay. Escape or a tap outside means stay. A page that has nothing
// to lose leaves at once.
MDialog {
    id: dialog
    // Leaving now would lose something.
    property bool unsaved: false
    property string saveLabel: Texts.t("leave.save")
    property string discardLabel: Texts.t("leave.discard")
    // The page saves; it answers with saved() when that worked, or saveFailed().
    signal saveRequested()

    // What leaving does: kept while the question shows, then while the save it asked for runs.
    property var _asked: null
    property var _afterSave: null

    title: Texts.t("leave.title")
    text: Texts.t("leave.body")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: saveButton.forceActiveFocus()
    onClosed: _asked = null

    // Runs `then` (which leaves the page) at once when nothing would be lost, otherwise asks first.
    // True when it ran at once.
    function leave(then) {
        if (!unsaved) {
            then()
            return true
        }
        _asked = then
        if (!visible)
            open()
        return false
    }
    function saved() {
        const then = _afterSave
        _afterSave = null
        // After the page's own reaction to the save (an editor closes itself).
        if (then)
            Qt.callLater(then)
    }
    function saveFailed() {
        _afterSave = null
    }
    function _answer(save) {
        const then = _asked
        close()
        if (save) {
            _afterSave = then
            dialog.saveRequested()
        } else if (then) {
            // Not from inside this dialog's own handler: leaving may end the page that holds it.
            Qt.callLater(then)
        }
    }

    MButton {
        objectName: "leaveStay"
        Layout.fillWidth: dialog.stacked
        outlined: true
        label: Texts.t("leave.stay")
        onTapped: dialog.close()
    }
    MButton {
        objectName: "leaveDiscard"
        Layout.fillWidth: dialog.stacked
        outlined: true
        label: dialog.discardLabel
        onTapped: dialog._answer(false)
    }
    MButton {
        id: saveButton
        objectName: "leaveSave"
        Layout.fillWidth: dialog.stacked
        label: dialog.saveLabel
        onTapped: dialog._answer(true)
    }
}
