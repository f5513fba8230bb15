import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// A centred modal dialog on the card colour: a title, a text or a body of its own, and its buttons
// in a row at the right. A tap outside does not close it; Escape does while `escapable`, and the
// buttons decide what closing means.
Dialog {
    id: dialog
    property string text
    default property alias buttons: buttonGrid.data
    // Fields and notes of a form, in a column under the text.
    property alias body: bodyColumn.data
    property bool escapable: true
    // A form's fields want the wider frame (formDialogMaxWidth, formDialogEdgeRoom).
    property real maxWidth: MSizes.dialogMaxWidth
    property real edgeRoom: MSizes.dialogEdgeRoom
    // The buttons do not fit side by side: they stand one above the other, and a button that sets
    // `Layout.fillWidth: dialog.stacked` takes the whole width.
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
    // Follows the host's width only while shown: a hidden dialog that re-measures its wrapped text
    // on every width change reports a binding loop, and a closed popup lies outside the window, so
    // its layouts are never polished and must not be laid out again (see PlanSheet).
    width: _width
    readonly property real _width: visible && parent ? Math.min(parent.width - edgeRoom, maxWidth)
                                                     : MSizes.dialogHiddenWidth
    modal: true
    // Holds the focus while open, so Escape closes the dialog and nothing under it.
    focus: true
    closePolicy: escapable ? Popup.CloseOnEscape : Popup.NoAutoClose
    // Where the keys go when it opens: by default its last button, the one that answers. A dialog
    // with a field (or a risky last button) names its own.
    property Item initialFocus: null
    onOpened: {
        let first = dialog.initialFocus
        for (let i = buttonGrid.children.length - 1; !first && i >= 0; --i) {
            const button = buttonGrid.children[i]
            if (button.visible && button.enabled && button.activeFocusOnTab)
                first = button
        }
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    // The text lines up with the title and the buttons.
    leftPadding: MSizes.dialogPadding
    rightPadding: MSizes.dialogPadding
    // The window behind darkens in both palettes (the style's own shade greys a dark window).
    Overlay.modal: Rectangle {
        color: MColors.alpha(MColors.ink, 0.6)
    }
    background: Rectangle {
        radius: MSizes.radiusPanel
        color: MColors.card
        border.width: 1
        border.color: MColors.hairline
    }
    // A long title wraps rather than losing its end. Its width comes from the dialog's own width
    // binding, not from the header's geometry: the popup sets the header's width while it applies
    // a new height, and a title that re-wraps then feeds the dialog's height back into itself (a
    // binding loop when a wrapped title meets a width change).
    header: Item {
        implicitHeight: titleText.height
        Text {
            id: titleText
            width: dialog._width
            textFormat: Text.PlainText
            text: dialog.title
            padding: MSizes.dialogPadding
            bottomPadding: 0
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textTitle, 700)
            color: MColors.text
        }
    }
    contentItem: ColumnLayout {
        spacing: MSizes.spaceL
        Text {
            visible: dialog.text !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: dialog.text
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textBody)
            lineHeight: 1.4
            color: MColors.mint
        }
        ColumnLayout {
            id: bodyColumn
            visible: children.length > 0
            Layout.fillWidth: true
            spacing: MSizes.spaceL
        }
    }
    footer: Item {
        implicitHeight: buttonGrid.implicitHeight + MSizes.dialogPadding
        GridLayout {
            id: buttonGrid
            anchors.right: parent.right
            anchors.rightMargin: MSizes.dialogPadding
            anchors.left: dialog.stacked ? parent.left : undefined
            anchors.leftMargin: MSizes.dialogPadding
            anchors.top: parent.top
            columns: dialog.stacked ? 1 : -1
            columnSpacing: MSizes.dialogButtonGap
            rowSpacing: MSizes.dialogButtonGap
        }
    }
}
