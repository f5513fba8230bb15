import QtQuick
import QtQuick.Layouts
import Mirvalo

// A row that copies: a small muted label over a bold value, a gold copy mark at the right. A row
// with nothing to copy does not react.
MFocusTap {
    id: row
    property string label
    property string value
    property bool copyable: true

    implicitHeight: column.implicitHeight + 18
    enabled: copyable
    Accessible.role: Accessible.Button
    Accessible.name: label

    RowLayout {
        anchors.fill: parent
        spacing: MSizes.spaceL
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: MSizes.space2xs
            Text {
                Layout.fillWidth: true
                text: row.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: MStyles.ui(MSizes.textCaption)
                color: MColors.mint
            }
            Text {
                objectName: row.objectName + "Value"
                Layout.fillWidth: true
                text: row.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: MStyles.ui(MSizes.textEmphasis, 600)
                color: MColors.text
            }
        }
        MIcon {
            visible: row.copyable
            name: "copy"
            size: 18
            color: MColors.gold
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: row.enabled
        onClicked: row.tapped()
    }
}
