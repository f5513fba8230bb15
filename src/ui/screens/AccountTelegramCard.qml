import QtQuick
import QtQuick.Layouts
import Mirvalo

// Telegram: linked with its user name, or why to link it; Link or Unlink.
MCard {
    id: card
    objectName: "acctTelegramCard"
    required property AccountExtrasModel extras
    readonly property var tg: extras.telegram

    RowLayout {
        width: parent.width
        spacing: MSizes.spaceXl
        TelegramLogo {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: MSizes.space2xs
            size: 15
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: MSizes.space2xs
            Text {
                text: "Telegram"
                textFormat: Text.PlainText
                font: MStyles.ui(MSizes.textButton, 700)
                color: MColors.text
            }
            Text {
                objectName: "acctTelegramLine"
                Layout.fillWidth: true
                text: card.tg.line ?? ""
                textFormat: Text.PlainText
                // The reason to link wraps beside the button; a long user name breaks anywhere.
                wrapMode: Text.Wrap
                font: MStyles.ui(MSizes.textSmall)
                color: MColors.mint
            }
        }
        MButton {
            objectName: "acctTelegramLink"
            visible: card.tg.linked === false
            outlined: true
            label: Texts.t("acct.link")
            onTapped: card.extras.attachTelegram()
        }
        AccountTextButton {
            objectName: "acctTelegramUnlink"
            visible: card.tg.linked === true
            label: Texts.t("acct.revoke")
            tint: MColors.red
            enabled: !card.extras.detaching
            onTapped: card.extras.confirmDetach()
        }
    }
}
