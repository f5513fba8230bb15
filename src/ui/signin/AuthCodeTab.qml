import QtQuick
import QtQuick.Layouts
import Mirvalo

// The code tab: a one-time connection code from the bot or another signed-in device.
ColumnLayout {
    id: tab
    // The screen's AuthViewModel.
    required property AuthViewModel vm
    spacing: MSizes.spaceL
    function focusFirst() {
        codeField.forceActiveFocus(Qt.TabFocusReason)
    }

    SignInBody { text: Texts.t("auth.codeIntro") }
    SignInLink {
        objectName: "authOpenBotCode"
        Layout.topMargin: -4
        align: Text.AlignLeft
        leftPadding: 0
        text: Texts.t("auth.openBotCode")
        onClicked: tab.vm.openBotForCode()
    }
    MLinkCopy {
        objectName: "authBotCodeCopy"
        Layout.fillWidth: true
        fallback: tab.vm.unopened
    }
    SignInCaption { text: Texts.t("auth.codeLabel") }
    SignInCodeField {
        id: codeField
        objectName: "authBotCode"
        Layout.topMargin: -4
        text: tab.vm.code
        onTextChanged: if (text !== tab.vm.code) tab.vm.code = text
        onAccepted: tab.vm.verifyCode()
    }
    SignInCta {
        Layout.fillWidth: true
        Layout.topMargin: MSizes.spaceXs
        buttonObjectName: "authVerifyCode"
        busy: tab.vm.busy
        label: Texts.t("auth.signIn")
        onClicked: tab.vm.verifyCode()
    }
}
