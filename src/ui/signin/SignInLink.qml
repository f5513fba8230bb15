import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// A text button of the sign-in family: words in gold (or the muted colour) that wrap, no frame.
Button {
    id: link
    property color tint: MColors.gold
    property real size: 14
    property int weight: 600
    property int align: Text.AlignHCenter

    Layout.fillWidth: true
    flat: true
    topPadding: 8
    bottomPadding: 8
    leftPadding: 4
    rightPadding: 4
    focusPolicy: Qt.TabFocus
    // Space presses it as for every button; Enter as well, as on Windows.
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()
    Accessible.name: text

    contentItem: Text {
        textFormat: Text.PlainText
        text: link.text
        font: MStyles.ui(link.size, link.weight)
        color: link.tint
        opacity: !link.enabled ? 0.45 : (link.down ? 0.65 : 1)
        wrapMode: Text.WordWrap
        horizontalAlignment: link.align
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: "transparent"
        MFocusRing { target: link; targetRadius: 8 }
    }
}
