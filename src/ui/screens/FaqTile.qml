import QtQuick
import Mirvalo

// One question of the FAQ: a tap on the row asks to open or close the answer (`toggled`); the "＋"
// turns into a cross while it is open. Service text shows as plain text.
Rectangle {
    id: tile
    property string question
    property string answer
    property bool open: false
    signal toggled()

    implicitHeight: column.implicitHeight
    radius: MSizes.radiusCard
    color: "transparent"
    border.width: 1
    border.color: MColors.alpha(MColors.gold, 0.15)
    clip: true

    Column {
        id: column
        width: parent.width

        MFocusTap {
            id: row
            objectName: "faqRow"
            width: parent.width
            implicitHeight: Math.max(48, questionText.implicitHeight + 28)
            onTapped: tile.toggled()
            Accessible.role: Accessible.Button
            Accessible.name: tile.question
            Text {
                id: questionText
                anchors.left: parent.left
                anchors.leftMargin: MSizes.space3xl
                anchors.right: plus.left
                anchors.rightMargin: MSizes.spaceL
                anchors.verticalCenter: parent.verticalCenter
                text: tile.question
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: MStyles.ui(MSizes.textSmall, 600)
                color: MColors.text
            }
            // The "＋": two gold strokes that turn into a cross while open.
            Item {
                id: plus
                objectName: "faqPlus"
                anchors.right: parent.right
                anchors.rightMargin: MSizes.space3xl
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                rotation: tile.open ? 45 : 0
                Behavior on rotation {
                    enabled: Motion.enabled
                    NumberAnimation { duration: 200 }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 14
                    height: 1.6
                    radius: 0.8
                    color: MColors.gold
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 1.6
                    height: 14
                    radius: 0.8
                    color: MColors.gold
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: row.tapped()
            }
        }
        Item {
            id: answerBox
            objectName: "faqAnswer"
            width: parent.width
            height: tile.open && answer.item ? answer.item.implicitHeight + 14 : 0
            visible: height > 0
            clip: true
            Behavior on height {
                enabled: Motion.enabled
                NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
            }
            // A closed answer is not laid out: a long FAQ costs only its questions.
            Loader {
                id: answer
                x: 16
                width: parent.width - 32
                active: tile.open || answerBox.height > 0
                sourceComponent: Text {
                    text: tile.answer
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: MStyles.ui(MSizes.textCaption)
                    lineHeight: 1.6
                    color: MColors.mint
                }
            }
        }
    }
}
