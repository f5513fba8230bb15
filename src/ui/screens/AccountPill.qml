import QtQuick
import Mirvalo

// A small rounded label on a tint of its own colour ("● until 01.08.2026", "● Trial period").
Rectangle {
    id: pill
    property alias text: label.text
    property color tint: MColors.green

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: MColors.alpha(tint, 0.14)

    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font: MStyles.ui(MSizes.textCaption, 600)
        color: pill.tint
    }
}
