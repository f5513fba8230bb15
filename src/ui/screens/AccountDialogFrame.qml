import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The account screen's form dialogs: centred, modal, on the card colour; a tap outside does not
// close them and Escape only while `escapable` (not while saving). The owner fills the body and the
// buttons.
Dialog {
    id: dialog
    default property alias body: bodyColumn.data
    property alias buttons: buttonGrid.data
    property bool escapable: true
    readonly property bool stacked: _rowWidth() > availableWidth

    function _rowWidth() {
        let width = 0
        let count = 0
        for (let i = 0; i < buttonGrid.children.length; ++i) {
            const button = buttonGrid.children[i]
            if (button.visible) {
                width += button.implicitWidth
                ++count
            }
        }
        return width + Math.max(0, count - 1) * buttonGrid.columnSpacing
    }

    anchors.centerIn: parent
    width: _width
    readonly property real _width: visible && parent ? Math.min(parent.width - 32, 440) : 372
    modal: true
    // Holds the focus while open, so Escape closes the dialog and nothing under it.
    focus: true
    closePolicy: escapable ? Popup.CloseOnEscape : Popup.NoAutoClose
    leftPadding: 20
    rightPadding: 20
    Overlay.modal: Rectangle {
        color: MColors.alpha(MColors.ink, 0.6)
    }
    background: Rectangle {
        radius: 14
        color: MColors.card
        border.width: 1
        border.color: MColors.hairline
    }
    // The title's width comes from the dialog's width binding, not from the header's geometry (a
    // re-wrapping title set by the popup feeds the dialog's height back into itself; see MDialog).
    header: Item {
        implicitHeight: titleText.height
        Text {
            id: titleText
            width: dialog._width
            text: dialog.title
            textFormat: Text.PlainText
            padding: 20
            bottomPadding: 0
            wrapMode: Text.WordWrap
            font: MStyles.ui(17, 700)
            color: MColors.text
        }
    }
    contentItem: ColumnLayout {
        id: bodyColumn
        spacing: 10
    }
    footer: Item {
        implicitHeight: buttonGrid.implicitHeight + 20
        GridLayout {
            id: buttonGrid
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.left: dialog.stacked ? parent.left : undefined
            anchors.leftMargin: 20
            anchors.top: parent.top
            columns: dialog.stacked ? 1 : -1
            columnSpacing: 10
            rowSpacing: 10
        }
    }
}
