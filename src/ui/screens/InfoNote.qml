import QtQuick
import QtQuick.Layouts
import Mirvalo

// An information box: a warm tinted fill and border, the information sign and the text in `warn`.
Rectangle {
    id: root
    property string text

    implicitHeight: row.implicitHeight + 24
    radius: MSizes.radiusCard
    color: MColors.alpha(MColors.warn, 0.12)
    border.width: 1
    border.color: MColors.alpha(MColors.warn, 0.25)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: MSizes.spaceXl
        spacing: MSizes.spaceL
        MIcon {
            Layout.alignment: Qt.AlignTop
            name: "info"
            color: MColors.warn
            size: 16
        }
        Text {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textTiny)
            lineHeight: 1.4
            color: MColors.warn
        }
    }
}
