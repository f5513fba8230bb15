import QtQuick
import Mirvalo

// The card surface: 16 pixels of padding, a hairline border, radius 12. With `tappable` the whole
// card reacts to a tap (a soft press highlight) and to the keyboard.
MFocusTap {
    id: root
    default property alias content: inner.data
    property bool tappable: false

    // Only a tappable card takes the keyboard; its content (buttons, fields) always stays usable.
    activeFocusOnTab: tappable
    // A card that only holds other things is no control of its own.
    Accessible.ignored: !tappable
    // Sized by the content that shows: a hidden alternative (a card with two looks) takes no room,
    // where `childrenRect` would keep the height of the taller one.
    implicitWidth: _extent(true) + 2 * MSizes.cardPadding
    implicitHeight: _extent(false) + 2 * MSizes.cardPadding

    function _extent(horizontal) {
        let most = 0
        for (let i = 0; i < inner.children.length; ++i) {
            const child = inner.children[i]
            if (child.visible)
                most = Math.max(most, horizontal ? child.x + child.width : child.y + child.height)
        }
        return most
    }

    Rectangle {
        anchors.fill: parent
        radius: MSizes.radiusCard
        color: MColors.card
        border.width: 1
        border.color: MColors.hairline
        Rectangle {
            anchors.fill: parent
            radius: MSizes.radiusCard
            color: MColors.text
            opacity: mouse.pressed ? 0.06 : 0
            Behavior on opacity {
                enabled: Motion.enabled
                NumberAnimation { duration: 150 }
            }
        }
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: MSizes.cardPadding
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.tappable
        onClicked: root.tapped()
    }
}
