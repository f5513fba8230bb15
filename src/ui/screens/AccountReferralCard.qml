import QtQuick
import QtQuick.Layouts
import Mirvalo

// Invite a friend: the figures, the own code or link to copy, and entering someone's code.
MCard {
    id: card
    objectName: "acctReferralCard"
    required property AccountExtrasModel extras
    readonly property var ref: extras.referral
    readonly property bool hasCode: (ref.code ?? "") !== ""

    component Figure: ColumnLayout {
        property string value
        property string label
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: MSizes.space2xs
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: parent.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: MStyles.ui(20, 700)
            color: MColors.gold
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: parent.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: MStyles.ui(MSizes.textCaption)
            color: MColors.mint
        }
    }
    component Note: Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: MStyles.ui(MSizes.textNote)
        lineHeight: 1.3
        color: MColors.mint
    }

    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceL

        AccountCaption { text: Texts.t("acct.invite") }
        RowLayout {
            Layout.fillWidth: true
            spacing: MSizes.spaceM
            Figure { objectName: "acctRefTotal"; value: String(card.ref.total ?? 0); label: Texts.t("acct.invited") }
            Figure { value: String(card.ref.active ?? 0); label: Texts.t("acct.activeCount") }
            Figure { value: card.ref.bonus ?? ""; label: Texts.t("acct.bonus") }
        }
        MButton {
            objectName: "acctRefCopyLink"
            visible: !card.hasCode && card.ref.link === true
            Layout.fillWidth: true
            outlined: true
            label: Texts.t("acct.copyLink")
            onTapped: card.extras.copy("refLink")
        }
        Note {
            objectName: "acctRefNoLink"
            visible: !card.hasCode && card.ref.link !== true
            text: Texts.t("acct.refNoLink")
        }
        AccountCopyRow {
            objectName: "acctRefCode"
            visible: card.hasCode
            Layout.fillWidth: true
            label: Texts.t("acct.refCode")
            value: card.ref.code ?? ""
            onTapped: card.extras.copy("refCode")
        }
        MButton {
            objectName: "acctRefCopyInvite"
            visible: card.hasCode
            Layout.fillWidth: true
            outlined: true
            label: Texts.t("acct.copyInvite")
            onTapped: card.extras.copy("invite")
        }
        Note {
            visible: card.hasCode
            text: Texts.t("acct.refHow")
        }
        AccountTextButton {
            objectName: "acctRefApply"
            visible: card.ref.canApply === true
            Layout.alignment: Qt.AlignHCenter
            label: Texts.t("acct.refApply")
            onTapped: card.extras.applyInviteCode()
        }
        Note {
            objectName: "acctRefInvited"
            visible: card.ref.canApply !== true && card.ref.invitedBy === true
            text: Texts.t("acct.refInvited")
        }
    }
}
