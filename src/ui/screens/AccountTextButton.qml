import QtQuick
import Mirvalo

// A text-only button of the account cards (Unlink, I was invited…): gold or red, dimmed while it
// does not react.
MFocusTap {
    id: root
    property string label
    property color tint: MColors.gold
    property int weight: 600

    implicitWidth: caption.implicitWidth + 16
    implicitHeight: Math.max(32, caption.implicitHeight + 12)
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: label

    Text {
        id: caption
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font: MStyles.ui(MSizes.textLabel, root.weight)
        color: root.tint
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        onClicked: root.tapped()
    }
}
