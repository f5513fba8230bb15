import QtQuick
import QtQuick.Layouts
import Mirvalo

// The header of a pushed page: a gold back arrow that closes the page when it can be closed, the
// title on one line (cut with an ellipsis) and a faint gold line under it.
Item {
    id: root
    property string title
    signal back()

    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: MSizes.spaceS
        anchors.rightMargin: MSizes.space3xl
        spacing: MSizes.spaceXs
        PageBackButton {
            onBack: root.back()
        }
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: MStyles.ui(MSizes.textHeading, 700)
            color: MColors.gold
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: MColors.alpha(MColors.gold, 0.15)
    }
}
