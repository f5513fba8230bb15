import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The one-field edit dialog over an EditTextModel: shown while the model is open.
MDialog {
    id: dialog
    objectName: "acctEditDialog"
    property EditTextModel edit: null
    property bool revealed: false

    title: edit ? edit.title : ""
    escapable: !(edit && edit.saving)
    maxWidth: MSizes.formDialogMaxWidth
    edgeRoom: MSizes.formDialogEdgeRoom
    initialFocus: field

    onEditChanged: {
        revealed = false
        if (edit && edit.open)
            open()
        else
            close()
    }
    // Escape: the same as Cancel.
    onClosed: if (edit && edit.open) edit.cancel()

    Connections {
        target: dialog.edit
        function onClosed() { dialog.close() }
    }

    body: [
        SignInField {
            id: field
            objectName: "acctEditField"
            Layout.fillWidth: true
            hint: dialog.edit ? dialog.edit.hint : ""
            label: dialog.title
            text: dialog.edit ? dialog.edit.text : ""
            secret: !!dialog.edit && dialog.edit.obscure
            revealed: dialog.revealed
            onRevealToggled: dialog.revealed = !dialog.revealed
            maximumLength: dialog.edit && dialog.edit.maxLength > 0 ? dialog.edit.maxLength : 32767
            enabled: !(dialog.edit && dialog.edit.saving)
            inputMethodHints: {
                switch (dialog.edit ? dialog.edit.keyboard : 0) {
                case EditTextModel.Phone: return Qt.ImhDialableCharactersOnly
                case EditTextModel.Number: return Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                case EditTextModel.Email: return Qt.ImhEmailCharactersOnly
                default: return Qt.ImhNone
                }
            }
            onTextChanged: if (dialog.edit) dialog.edit.text = text
            onAccepted: if (dialog.edit) dialog.edit.save()
        },
        Text {
            objectName: "acctEditError"
            visible: text !== ""
            Layout.fillWidth: true
            text: dialog.edit ? dialog.edit.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall, 600)
            color: MColors.red
        },
        Text {
            visible: text !== ""
            Layout.fillWidth: true
            text: dialog.edit ? dialog.edit.note : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote)
            lineHeight: 1.3
            color: MColors.mint
        }
    ]

    buttons: [
        MButton {
            objectName: "acctEditCancel"
            Layout.fillWidth: dialog.stacked
            outlined: true
            label: Texts.t("acct.cancel")
            active: !(dialog.edit && dialog.edit.saving)
            onTapped: if (dialog.edit) dialog.edit.cancel()
        },
        MButton {
            objectName: "acctEditSave"
            Layout.fillWidth: dialog.stacked
            label: !dialog.edit ? Texts.t("acct.save")
                   : Texts.t(dialog.edit.saving ? dialog.edit.busyKey : dialog.edit.actionKey)
            active: !(dialog.edit && dialog.edit.saving)
            onTapped: if (dialog.edit) dialog.edit.save()
        }
    ]
}
