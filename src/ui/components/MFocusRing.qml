import QtQuick
import Mirvalo

// The keyboard focus ring around its parent: the theme's gold, shown only while the parent holds the
// focus and the user moves with the keyboard (never after a click).
Rectangle {
    // The item whose focus it shows; its parent by default.
    property Item target: parent
    // The target's corner radius, so that the ring follows its shape.
    property real targetRadius: 12

    anchors.fill: parent
    anchors.margins: -3
    radius: targetRadius + 3
    color: "transparent"
    border.width: 2
    border.color: MColors.gold
    visible: !!target && target.activeFocus && KeyboardFocus.shown
    z: 100
}
