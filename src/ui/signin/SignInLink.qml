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
    // Words after `text` in bold gold ("No account? Sign up free"); both from the string table.
    property string accent

    function _escaped(s) {
        return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    Layout.fillWidth: true
    flat: true
    topPadding: MSizes.spaceM
    bottomPadding: MSizes.spaceM
    leftPadding: MSizes.spaceXs
    rightPadding: MSizes.spaceXs
    focusPolicy: Qt.TabFocus
    // Space presses it as for every button; Enter as well, as on Windows.
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()
    Accessible.name: text + accent

    contentItem: Text {
        textFormat: link.accent === "" ? Text.PlainText : Text.StyledText
        text: link.accent === "" ? link.text
                                 : link._escaped(link.text) + "<font color=\"" + MColors.gold + "\"><b>"
                                   + link._escaped(link.accent) + "</b></font>"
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
