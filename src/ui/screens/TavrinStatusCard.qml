import QtQuick
import QtQuick.Layouts
import Mirvalo

// The Tavrin found on this network: its state and what it reports.
MCard {
    id: card
    required property TavrinScreenModel tavrin
    objectName: "tavrinStatus"
    Layout.fillWidth: true
    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceM
        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: MSizes.spaceXs
            spacing: MSizes.spaceL
            TavrinDot { good: !!card.tavrin.status.dotGreen }
            Text {
                textFormat: Text.PlainText
                objectName: "tavrinStatusLine"
                Layout.fillWidth: true
                text: card.tavrin.status.line ?? ""
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textButton, 600)
                color: MColors.text
            }
            Text {
                textFormat: Text.PlainText
                objectName: "tavrinNotActivated"
                visible: !!card.tavrin.status.notActivated
                text: Texts.t("tavrin.notActivated")
                font: MStyles.ui(MSizes.textCaption, 600)
                color: MColors.warn
            }
        }
        Repeater {
            model: card.tavrin.status.rows ?? []
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: MSizes.spaceM
                Text {
                    textFormat: Text.PlainText
                    Layout.preferredWidth: 92
                    Layout.minimumWidth: 92
                    text: modelData.label
                    elide: Text.ElideRight
                    font: MStyles.ui(MSizes.textSmall)
                    color: MColors.mint
                }
                TavrinLine {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: modelData.value
                    font: modelData.mono ? MStyles.mono(MSizes.textSmall) : MStyles.ui(MSizes.textSmall)
                    color: MColors.text
                }
            }
        }
    }
}
