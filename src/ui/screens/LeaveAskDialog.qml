import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// Asked before a page with unsaved edits is left, by whatever route: save them (then leave),
// discard them (and leave), or stay. Escape or a tap outside means stay. A page that has nothing
// to lose leaves at once. The dialog is made the first time it asks, so a page that is left
// without asking never makes it.
Item {
    id: root
    // Leaving now would lose something.
    property bool unsaved: false
    property string title: Texts.t("leave.title")
    property string text: Texts.t("leave.body")
    property string saveLabel: Texts.t("leave.save")
    property string discardLabel: Texts.t("leave.discard")
    // The page saves; it answers with saved() when that worked, or saveFailed().
    signal saveRequested()

    // What leaving does: kept while the question shows, then while the save it asked for runs.
    property var _asked: null
    property var _afterSave: null
    property MDialog _dialog: null

    // Runs `then` (which leaves the page) at once when nothing would be lost, otherwise asks first.
    // True when it ran at once.
    function leave(then) {
        if (!unsaved) {
            then()
            return true
        }
        _asked = then
        if (!_dialog)
            _dialog = dialogComponent.createObject(root.parent, { parent: root.parent })
        if (!_dialog.visible)
            _dialog.open()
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
        _dialog.close()
        if (save) {
            _afterSave = then
            root.saveRequested()
        } else if (then) {
            // Not from inside this dialog's own handler: leaving may end the page that holds it.
            Qt.callLater(then)
        }
    }

    Component {
        id: dialogComponent
        MDialog {
            id: dialog
            title: root.title
            text: root.text
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onOpened: saveButton.forceActiveFocus()
            onClosed: root._asked = null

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
                label: root.discardLabel
                onTapped: root._answer(false)
            }
            MButton {
                id: saveButton
                objectName: "leaveSave"
                Layout.fillWidth: dialog.stacked
                label: root.saveLabel
                onTapped: root._answer(true)
            }
        }
    }
}
