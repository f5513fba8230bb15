import QtQuick
import QtQuick.Controls
import Mirvalo

// The switch of the routing and parental screens: a gold thumb on a tinted track when on. `label`
// is what it turns on, as a screen reader names it.
Switch {
    id: control
    property string label
    padding: 0
    implicitWidth: 46
    implicitHeight: 28
    indicator: Rectangle {
        implicitWidth: 46
        implicitHeight: 28
        radius: 14
        color: control.checked ? MColors.alpha(MColors.gold, 0.35) : MColors.alpha(MColors.mint, 0.25)
        border.width: 1
        border.color: control.checked ? MColors.alpha(MColors.gold, 0.6) : MColors.hairline
        Rectangle {
            width: 22
            height: 22
            radius: 11
            y: 3
            x: control.checked ? parent.width - width - 3 : 3
            color: control.checked ? MColors.gold : MColors.mint
            Behavior on x {
                enabled: Motion.enabled
                NumberAnimation { duration: 140; easing.type: Easing.OutQuad }
            }
        }
    }
    contentItem: Item {}
    Accessible.name: label
    // A reader's toggle is the user's: the toolkit's own would flip `checked` without `toggled()`.
    Accessible.onToggleAction: {
        control.toggle()
        control.toggled()
    }
    MFocusRing { targetRadius: 14 }
}
