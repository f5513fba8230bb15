import QtQuick
import Mirvalo

// Shrinks its content to 0.97 while pressed; a tap or keyboard activation emits tapped().
MFocusTap {
    id: root
    default property alias content: holder.data
    readonly property bool pressed: mouse.pressed

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: root.pressed ? 0.97 : 1
        Behavior on scale {
            enabled: Motion.enabled
            NumberAnimation { duration: 110; easing.type: Easing.OutQuad }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.enabled
        onClicked: root.tapped()
    }
}
