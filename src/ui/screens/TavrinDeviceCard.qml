import QtQuick
import QtQuick.Layouts
import Mirvalo

// One of the account's Tavrins: its state, exit address, rename, removal and its cabinet.
MCard {
    id: card
    required property TavrinScreenModel tavrin
    // {id, name, online, line, exitIp, busy}
    property var device: ({})
    objectName: "tavrinDevice"
    Layout.fillWidth: true
    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceS
        RowLayout {
            Layout.fillWidth: true
            spacing: MSizes.spaceL
            TavrinDot { good: card.device.online }
            TavrinLine {
                objectName: "tavrinDeviceName"
                Layout.fillWidth: true
                text: card.device.name
                font: MStyles.ui(MSizes.textLead, 600)
                color: MColors.text
            }
            TavrinIconAction {
                objectName: "tavrinRename"
                iconName: "pencil"
                tip: Texts.t("tavrin.rename")
                enabled: !card.device.busy
                onClicked: card.tavrin.startRename(card.device.id)
            }
            TavrinIconAction {
                objectName: "tavrinRemove"
                iconName: "trash"
                tip: Texts.t("tavrin.delete")
                tint: MColors.warn
                enabled: !card.device.busy
                onClicked: card.tavrin.askDelete(card.device.id)
            }
        }
        TavrinLine {
            Layout.fillWidth: true
            text: card.device.line
            font: MStyles.ui(MSizes.textSmall)
            color: card.device.online ? MColors.green : MColors.mint
        }
        RowLayout {
            visible: card.device.exitIp !== ""
            Layout.fillWidth: true
            spacing: MSizes.spaceM
            Text {
                textFormat: Text.PlainText
                text: Texts.t("tavrin.exit")
                font: MStyles.ui(MSizes.textSmall)
                color: MColors.mint
            }
            TavrinLine {
                Layout.fillWidth: true
                text: card.device.exitIp
                font: MStyles.mono(MSizes.textSmall)
                color: MColors.text
            }
        }
        MButton {
            objectName: "tavrinOpenCabinet"
            Layout.fillWidth: true
            Layout.topMargin: MSizes.spaceS
            outlined: true
            active: !card.device.busy
            label: card.device.busy ? Texts.t("tavrin.opening") : Texts.t("tavrin.openCabinet")
            onTapped: card.tavrin.openRemoteCabinet(card.device.id)
        }
    }
}
