import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The two-step e-mail change over an EmailChangeModel: the address, then the code from the letter.
MDialog {
    id: dialog
    objectName: "acctEmailDialog"
    property EmailChangeModel change: null
    readonly property bool busy: !!change && change.busy
    readonly property int step: change ? change.step : 1

    title: Texts.t(step === 1 ? "acct.email" : "acct.emailCodeTitle")
    escapable: !busy
    maxWidth: MSizes.formDialogMaxWidth
    edgeRoom: MSizes.formDialogEdgeRoom
    initialFocus: addressField

    onChangeChanged: change && change.open ? open() : close()
    onStepChanged: (step === 1 ? addressField : codeField).forceActiveFocus()
    onClosed: if (change && change.open) change.cancel()

    Connections {
        target: dialog.change
        function onClosed() { dialog.close() }
    }

    body: [
        Text {
            visible: dialog.step === 2
            Layout.fillWidth: true
            text: Texts.t("acct.codeSentTo", { target: dialog.change ? dialog.change.target : "" })
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font: MStyles.ui(MSizes.textBody)
            color: MColors.text
        },
        SignInField {
            id: addressField
            objectName: "acctEmailField"
            visible: dialog.step === 1
            Layout.fillWidth: true
            hint: "name@example.com"
            label: Texts.t("acct.email")
            text: dialog.change ? dialog.change.address : ""
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            enabled: !dialog.busy
            onTextChanged: if (dialog.change) dialog.change.address = text
            onAccepted: if (dialog.change) dialog.change.primary()
        },
        SignInField {
            id: codeField
            objectName: "acctEmailCode"
            visible: dialog.step === 2
            Layout.fillWidth: true
            hint: "000000"
            label: Texts.t("acct.code6")
            text: dialog.change ? dialog.change.code : ""
            maximumLength: 6
            inputMethodHints: Qt.ImhDigitsOnly
            horizontalAlignment: TextInput.AlignHCenter
            font: {
                const spaced = MStyles.mono(22, 600)
                spaced.letterSpacing = 6
                return spaced
            }
            enabled: !dialog.busy
            onTextChanged: if (dialog.change) dialog.change.code = text
            onAccepted: if (dialog.change) dialog.change.primary()
        },
        Text {
            objectName: "acctEmailError"
            visible: text !== ""
            Layout.fillWidth: true
            text: dialog.change ? dialog.change.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall, 600)
            color: MColors.red
        },
        Text {
            visible: dialog.step === 1
            Layout.fillWidth: true
            text: Texts.t("acct.emailNote")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote)
            lineHeight: 1.3
            color: MColors.mint
        },
        Text {
            objectName: "acctEmailMerge"
            visible: dialog.step === 2 && !!dialog.change && dialog.change.merge
            Layout.fillWidth: true
            text: Texts.t("acct.mergeNote")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote, 600)
            lineHeight: 1.3
            color: MColors.warn
        },
        Text {
            visible: dialog.step === 2
            Layout.fillWidth: true
            text: Texts.t("acct.codeTtl")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote)
            color: MColors.mint
        }
    ]

    buttons: [
        MButton {
            objectName: "acctEmailCancel"
            Layout.fillWidth: dialog.stacked
            outlined: true
            label: Texts.t("acct.cancel")
            active: !dialog.busy
            onTapped: if (dialog.change) dialog.change.cancel()
        },
        MButton {
            objectName: "acctEmailBack"
            visible: dialog.step === 2
            Layout.fillWidth: dialog.stacked
            outlined: true
            label: Texts.t("acct.back")
            active: !dialog.busy
            onTapped: if (dialog.change) dialog.change.back()
        },
        MButton {
            objectName: "acctEmailPrimary"
            Layout.fillWidth: dialog.stacked
            label: dialog.busy ? Texts.t("acct.wait") : Texts.t(dialog.step === 1 ? "acct.sendCode" : "acct.confirm")
            active: !dialog.busy
            onTapped: if (dialog.change) dialog.change.primary()
        }
    ]
}
