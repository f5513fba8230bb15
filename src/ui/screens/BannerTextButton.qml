import QtQuick
import Mirvalo

// A banner's text button: a word in a colour, reachable by the keyboard, with a finger-sized hit area.
MFocusTap {
    id: root
    property string label
    property color color: MColors.gold
    property bool strong: false

    implicitWidth: word.implicitWidth + 16
    implicitHeight: Math.max(32, word.implicitHeight + 12)
    Accessible.name: label

    Text {
        textFormat: Text.PlainText
        id: word
        anchors.centerIn: parent
        text: root.label
        font: MStyles.ui(MSizes.textSmall, root.strong ? 600 : 400)
        color: root.color
        opacity: mouse.pressed ? 0.6 : 1
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
