import QtQuick
import QtQuick.Layouts
import Mirvalo

// The subscription: active or not, the plan or the company, until when, days left, trial, and the
// renewal or the company's cabinet.
MCard {
    id: card
    objectName: "acctSubscriptionCard"
    required property AccountScreenModel model
    readonly property var sub: model.subscription

    function tint(role) {
        switch (role) {
        case "green": return MColors.green
        case "amber": return MColors.warn
        default: return MColors.mint
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceM

        AccountCaption { text: Texts.t("acct.subscription") }
        RowLayout {
            Layout.fillWidth: true
            spacing: MSizes.spaceL
            Text {
                objectName: "acctSubHeadline"
                Layout.fillWidth: true
                text: card.sub.headline ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: MStyles.ui(MSizes.textTitle, 700)
                color: MColors.text
            }
            AccountPill {
                objectName: "acctSubPill"
                text: card.sub.pill ?? ""
                tint: card.tint(card.sub.pillRole)
            }
        }
        Text {
            objectName: "acctSubPlan"
            visible: text !== ""
            Layout.fillWidth: true
            text: card.sub.planLine ?? ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: MStyles.ui(MSizes.textBody)
            color: MColors.text
        }
        Text {
            objectName: "acctSubLeft"
            visible: text !== ""
            Layout.fillWidth: true
            text: card.sub.left ?? ""
            textFormat: Text.PlainText
            font: MStyles.ui(MSizes.textSmall, 600)
            color: card.tint(card.sub.leftRole)
        }
        AccountPill {
            objectName: "acctSubTrial"
            visible: card.sub.trial === true
            text: Texts.t("acct.trial")
            tint: MColors.warn
        }
        MButton {
            objectName: card.sub.action === "company" ? "acctCompany" : "acctRenew"
            visible: (card.sub.action ?? "") !== ""
            Layout.fillWidth: true
            Layout.topMargin: MSizes.spaceXs
            label: card.sub.actionText ?? ""
            active: !(card.sub.action === "company" && card.model.openingCompany)
            onTapped: card.sub.action === "company" ? card.model.openCompany() : card.model.renew()
        }
    }
}
