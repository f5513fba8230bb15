import QtQuick
import QtQuick.Layouts
import Mirvalo

// The pairing code to type on a new Tavrin, with its time left; a tap copies it.
MDialog {
    id: pairingDialog
    required property TavrinScreenModel tavrin
    objectName: "pairingDialog"
    title: Texts.t("tavrin.addTitle")
    onClosed: if (pairingDialog.tavrin.pairingOpen) pairingDialog.tavrin.closePairing()
    contentItem: ColumnLayout {
        spacing: MSizes.spaceXl
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Texts.t("tavrin.addNote")
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textBody)
            lineHeight: 1.4
            color: MColors.mint
        }
        Text {
            objectName: "pairingCode"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: MSizes.spaceXs
            text: pairingDialog.tavrin.pairingCode
            textFormat: Text.PlainText
            font: MStyles.mono(30, 600)
            color: MColors.gold
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: pairingDialog.tavrin.copyCode()
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "pairingTtl"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: pairingDialog.tavrin.pairingTtl
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textCaption)
            color: MColors.mint
        }
    }
    TavrinTextAction {
        objectName: "pairingClose"
        Layout.fillWidth: pairingDialog.stacked
        label: Texts.t("tavrin.close")
        onClicked: pairingDialog.close()
    }
}
