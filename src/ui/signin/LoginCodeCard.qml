import QtQuick
import QtQuick.Layouts
import Mirvalo

// The account screen's card that issues a one-time connection code for another device.
MCard {
    id: card
    objectName: "loginCodeCard"

    required property SignInServices services

    // The card itself takes no tap; its button does.
    enabled: true
    activeFocusOnTab: false

    LoginCodeViewModel {
        id: vm
        services: card.services
    }

    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceL

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Texts.t("acct.loginCode")
            font: MStyles.eyebrow()
            color: MColors.gold
            wrapMode: Text.WordWrap
        }
        Text {
            textFormat: Text.PlainText
            visible: !vm.showing
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall)
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(font.pixelSize * 1.45)
            color: MColors.mint
            text: Texts.t("acct.loginCodeNote")
        }
        SignInCta {
            visible: !vm.showing
            Layout.fillWidth: true
            Layout.topMargin: MSizes.space2xs
            buttonObjectName: "loginCodeGet"
            busy: vm.busy
            label: Texts.t("acct.loginCodeGet")
            onClicked: vm.get()
        }
        TextEdit {
            objectName: "loginCodeValue"
            textFormat: TextEdit.PlainText
            visible: vm.showing
            Layout.alignment: Qt.AlignHCenter
            readOnly: true
            selectByMouse: true
            text: vm.loginCode
            font: {
                const spaced = MStyles.mono(34, 600)
                spaced.letterSpacing = 8
                return spaced
            }
            color: MColors.gold
            selectionColor: MColors.alpha(MColors.gold, 0.3)
            selectedTextColor: MColors.text
        }
        Text {
            textFormat: Text.PlainText
            objectName: "loginCodeLeft"
            visible: vm.showing
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall)
            color: MColors.mint
            text: vm.leftText
        }
        Text {
            textFormat: Text.PlainText
            visible: vm.showing
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote, 600)
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(font.pixelSize * 1.4)
            color: MColors.gold
            text: Texts.t("acct.loginCodeWarn")
        }
        Text {
            textFormat: Text.PlainText
            objectName: "loginCodeError"
            visible: vm.error !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall, 600)
            color: MColors.red
            text: vm.error
        }
    }
}
