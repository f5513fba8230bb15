import QtQuick
import QtQuick.Layouts
import Mirvalo

// A new name for one of the account's Tavrins.
MDialog {
    id: renameDialog
    required property TavrinScreenModel tavrin
    objectName: "renameDialog"
    title: Texts.t("tavrin.renameTitle")
    escapable: !renameDialog.tavrin.renameSaving
    onAboutToShow: {
        renameField.text = renameDialog.tavrin.renameInitial
        renameField.selectAll()
    }
    initialFocus: renameField
    onClosed: if (renameDialog.tavrin.renameOpen) renameDialog.tavrin.closeRename()
    contentItem: ColumnLayout {
        spacing: MSizes.spaceS
        SignInField {
            id: renameField
            objectName: "renameField"
            Layout.fillWidth: true
            hint: Texts.t("tavrin.renameHint")
            label: Texts.t("tavrin.renameTitle")
            maximumLength: 32
            enabled: !renameDialog.tavrin.renameSaving
            onTextEdited: renameDialog.tavrin.renameEdited()
            onAccepted: renameDialog.tavrin.saveRename(text)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: MSizes.spaceM
            Text {
                objectName: "renameError"
                Layout.fillWidth: true
                text: renameDialog.tavrin.renameError
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textCaption)
                color: MColors.warn
            }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignTop
                text: renameField.length + "/32"
                font: MStyles.ui(MSizes.textCaption)
                color: MColors.mint
            }
        }
    }
    TavrinTextAction {
        objectName: "renameCancel"
        Layout.fillWidth: renameDialog.stacked
        enabled: !renameDialog.tavrin.renameSaving
        label: Texts.t("acct.cancel")
        tint: MColors.mint
        onClicked: renameDialog.close()
    }
    TavrinTextAction {
        objectName: "renameSave"
        Layout.fillWidth: renameDialog.stacked
        enabled: !renameDialog.tavrin.renameSaving
        label: Texts.t(renameDialog.tavrin.renameSaving ? "acct.saving" : "acct.save")
        onClicked: renameDialog.tavrin.saveRename(renameField.text)
    }
}
