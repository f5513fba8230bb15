import QtQuick
import QtQuick.Shapes
import Mirvalo

// The last card of the home screen: sends the diagnostic journal at once. It takes no space while
// the journal is off; a tap is ignored while a send runs.
MCard {
    id: card
    required property DiagSendModel sender

    visible: sender.shown
    tappable: sender.shown && !sender.sending
    onTapped: sender.send()
    Accessible.role: Accessible.Button
    Accessible.name: Texts.t("diag.send")

    Item {
        width: parent.width
        implicitHeight: Math.max(38, textColumn.implicitHeight)
        // As wide as the flag disc of the exit-country card, so that the texts of the cards line up.
        Item {
            id: uploadIcon
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 26
            implicitHeight: 26
            MIcon {
                anchors.centerIn: parent
                name: "upload"
                color: MColors.gold
                size: 20
            }
        }
        Column {
            id: textColumn
            anchors.left: uploadIcon.right
            anchors.leftMargin: MSizes.spaceXl
            anchors.right: trailing.left
            anchors.rightMargin: MSizes.spaceM
            anchors.verticalCenter: parent.verticalCenter
            spacing: MSizes.space2xs
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: Texts.t("diag.send")
                font: MStyles.ui(MSizes.textButton, 500)
                color: MColors.text
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: Texts.t("diag.on", { t: card.sender.until })
                font: MStyles.ui(MSizes.textSmall)
                color: MColors.mint
            }
        }
        Item {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 20
            implicitHeight: 20
            // A small gold ring that turns while the send runs.
            Shape {
                id: busyRing
                objectName: "diagSendBusy"
                anchors.fill: parent
                visible: card.sender.sending
                ShapePath {
                    strokeColor: MColors.gold
                    strokeWidth: 2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 10
                        centerY: 10
                        radiusX: 8
                        radiusY: 8
                        startAngle: -90
                        sweepAngle: 270
                    }
                }
                RotationAnimator on rotation {
                    running: busyRing.visible && Motion.enabled
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
            }
            MIcon {
                anchors.fill: parent
                visible: !card.sender.sending
                name: "chevron"
                color: MColors.mint
                size: 20
            }
        }
    }
}
