import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// A centred modal dialog on the card colour: a title, a text, and its buttons in a row at the
// right. Escape closes it; the buttons decide what closing means.
Dialog {
    id: dialog
    property string text
    default property alias buttons: buttonRow.data

    anchors.centerIn: parent
    // Follows the host's width only while shown: a hidden dialog that re-measures its wrapped text
    // on every width change reports a binding loop.
    width: visible && parent ? Math.min(parent.width - 48, 420) : 372
    modal: true
    closePolicy: Popup.CloseOnEscape
    // The text lines up with the title and the buttons.
    leftPadding: 20
    rightPadding: 20
    background: Rectangle {
        radius: 14
        color: MColors.card
        border.width: 1
        border.color: MColors.hairline
    }
    header: Text {
        text: dialog.title
        padding: 20
        bottomPadding: 0
        elide: Text.ElideRight
        font: MStyles.ui(17, 700)
        color: MColors.text
    }
    contentItem: Text {
        text: dialog.text
        wrapMode: Text.WordWrap
        font: MStyles.ui(14)
        lineHeight: 1.4
        color: MColors.mint
    }
    footer: Item {
        implicitHeight: buttonRow.implicitHeight + 16
        RowLayout {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.top: parent.top
            spacing: 10
        }
    }
}
