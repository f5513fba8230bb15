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
        anchors.leftMargin: 6
        anchors.rightMargin: 16
        spacing: 4
        MFocusTap {
            objectName: "pageBack"
            implicitWidth: 44
            implicitHeight: 44
            onTapped: root.back()
            Accessible.role: Accessible.Button
            Accessible.name: Texts.t("acct.back")
            Accessible.onPressAction: root.back()
            MIcon {
                anchors.centerIn: parent
                name: "back"
                color: MColors.gold
                size: 22
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.back()
            }
        }
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: MStyles.ui(18, 700)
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
