import QtQuick
import Mirvalo

// The full-width button: gold, outlined gold, or a given fill with a white label; an optional icon
// (in practice a TelegramLogo) before the label. Without `active` it shows but does not react.
MFocusTap {
    id: root
    property string label
    property bool outlined: false
    // A colour, or null for the gold or outlined look.
    property var fill: null
    property Component icon: null
    property bool active: true

    readonly property bool hasFill: fill !== null && fill !== undefined

    enabled: active
    implicitWidth: row.implicitWidth + 2 * MSizes.buttonPaddingH
    implicitHeight: row.implicitHeight + 2 * MSizes.buttonPaddingV
    scale: mouse.pressed ? 0.98 : 1
    Behavior on scale {
        enabled: Motion.enabled
        NumberAnimation { duration: 110; easing.type: Easing.OutQuad }
    }

    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: MSizes.radiusCard
        color: root.hasFill ? root.fill : (root.outlined ? "transparent" : MColors.gold)
        border.width: root.outlined ? 1 : 0
        border.color: MColors.alpha(MColors.gold, 0.35)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: root.icon ? MSizes.buttonIconGap : 0
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.icon
            active: root.icon !== null
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font: MStyles.ui(MSizes.textButton, 600)
            color: root.hasFill ? "white" : (root.outlined ? MColors.gold : MColors.ink)
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.active
        onClicked: root.tapped()
    }
}
