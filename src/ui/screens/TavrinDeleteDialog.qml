import QtQuick
import QtQuick.Layouts
import Mirvalo

// Removing a Tavrin from the account: the model fills the title and the text.
MDialog {
    id: deleteDialog
    required property TavrinScreenModel tavrin
    objectName: "deleteDialog"
    property string deviceId
    // Deleting is never one Enter away.
    initialFocus: deleteCancel
    TavrinTextAction {
        id: deleteCancel
        objectName: "deleteCancel"
        Layout.fillWidth: deleteDialog.stacked
        label: Texts.t("acct.cancel")
        tint: MColors.mint
        onClicked: deleteDialog.close()
    }
    TavrinTextAction {
        objectName: "deleteConfirm"
        Layout.fillWidth: deleteDialog.stacked
        label: Texts.t("tavrin.delete")
        tint: MColors.warn
        onClicked: {
            deleteDialog.close()
            deleteDialog.tavrin.confirmDelete(deleteDialog.deviceId)
        }
    }
}
