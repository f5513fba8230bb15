import QtQuick
import Mirvalo

// The cards' gold switch. It shows `checked` as it is given; a tap asks for the other value.
MFocusTap {
    id: root
    property bool checked: false
    signal toggle(bool on)

    implicitWidth: 46
    implicitHeight: 28
    focusRadius: 14
    opacity: enabled ? 1 : 0.45
    onTapped: toggle(!checked)

    Accessible.role: Accessible.CheckBox
    Accessible.checked: checked

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? MColors.gold : MColors.alpha(MColors.mint, 0.35)
        Behavior on color {
            enabled: Motion.enabled
            ColorAnimation { duration: 160 }
        }
        Rectangle {
            width: parent.height - 6
            height: width
            radius: width / 2
            y: 3
            x: root.checked ? parent.width - width - 3 : 3
            color: "white"
            Behavior on x {
                enabled: Motion.enabled
                NumberAnimation { duration: 160; easing.type: Easing.OutQuad }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        onClicked: root.tapped()
    }
}
