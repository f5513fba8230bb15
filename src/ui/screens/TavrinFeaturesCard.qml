import QtQuick
import QtQuick.Layouts
import Mirvalo

// Without a Tavrin: what it does, four lines.
MCard {
    objectName: "tavrinFeatures"
    Layout.fillWidth: true
    ColumnLayout {
        width: parent.width
        spacing: 0
        Repeater {
            model: [
                { icon: "power", title: "tavrin.featPlugTitle", sub: "tavrin.featPlugSub" },
                { icon: "router", title: "tavrin.featAllTitle", sub: "tavrin.featAllSub" },
                { icon: "split", title: "tavrin.featSplitTitle", sub: "tavrin.featSplitSub" },
                { icon: "sync", title: "tavrin.featFailTitle", sub: "tavrin.featFailSub" }
            ]
            delegate: ColumnLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: index > 0
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: MColors.hairline
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: index > 0 ? 12 : 0
                    Layout.bottomMargin: index < 3 ? 12 : 0
                    spacing: MSizes.space2xl
                    MIcon {
                        Layout.alignment: Qt.AlignTop
                        name: modelData.icon
                        size: 22
                        color: MColors.gold
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: MSizes.space2xs
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Texts.t(modelData.title)
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textBody, 600)
                            color: MColors.text
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Texts.t(modelData.sub)
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textSmall)
                            color: MColors.mint
                        }
                    }
                }
            }
        }
    }
}
