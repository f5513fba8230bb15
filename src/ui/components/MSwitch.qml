import QtQuick
import Mirvalo

// The gold switch. It shows `checked` as it is given; a tap, Space or a screen reader's toggle asks
// for the other value through `toggled(on)`, and the owner decides what it shows next.
// `filled`: a gold track with a white thumb when on (the account's cards); otherwise a tinted track
// with a gold thumb (the routing and parental screens).
MFocusTap {
    id: root
    property bool checked: false
    property bool filled: false
    signal toggled(bool on)

    implicitWidth: MSizes.switchWidth
    implicitHeight: MSizes.switchHeight
    focusRadius: height / 2
    opacity: enabled ? 1 : 0.45
    onTapped: toggled(!checked)

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.filled ? (root.checked ? MColors.gold : MColors.alpha(MColors.mint, 0.35))
                           : (root.checked ? MColors.alpha(MColors.gold, 0.35) : MColors.alpha(MColors.mint, 0.25))
        border.width: root.filled ? 0 : 1
        border.color: root.checked ? MColors.alpha(MColors.gold, 0.6) : MColors.hairline
        Behavior on color {
            enabled: Motion.enabled && root.filled
            ColorAnimation { duration: 160 }
        }
        Rectangle {
            width: parent.height - 6
            height: width
            radius: width / 2
            y: 3
            x: root.checked ? parent.width - width - 3 : 3
            color: root.filled ? "white" : (root.checked ? MColors.gold : MColors.mint)
            Behavior on x {
                enabled: Motion.enabled
                NumberAnimation { duration: root.filled ? 160 : 140; easing.type: Easing.OutQuad }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        onClicked: root.tapped()
    }
}
