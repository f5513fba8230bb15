import QtQuick
import QtQuick.Layouts
import Mirvalo

// The account's other sign-ins and the way to end them.
MCard {
    id: card
    objectName: "acctSessionsCard"
    required property AccountScreenModel model

    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceM

        AccountCaption { text: Texts.t("acct.logins") }
        Text {
            objectName: "acctSessionsLine"
            Layout.fillWidth: true
            text: card.model.sessionsLine
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textButton, 600)
            color: MColors.text
        }
        Text {
            visible: card.model.sessionsLoaded
            Layout.fillWidth: true
            text: Texts.t("acct.sessionsNote")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote)
            lineHeight: 1.3
            color: MColors.mint
        }
        MButton {
            objectName: "acctLogoutOthers"
            visible: card.model.canRevokeOthers
            Layout.fillWidth: true
            Layout.topMargin: MSizes.spaceXs
            outlined: true
            label: Texts.t(card.model.revokingOthers ? "acct.loggingOut" : "acct.logoutOthers")
            active: !card.model.revokingOthers
            onTapped: card.model.revokeOthers()
        }
    }
}
