import QtQuick
import QtQuick.Layouts
import Mirvalo

// The e-mail tab: the password form, or the e-mailed code form in its two steps.
ColumnLayout {
    id: tab
    // The screen's AuthViewModel.
    required property AuthViewModel vm
    spacing: 0

    // Which form shows: the password form, the code request or the sent code's field.
    readonly property int step: !vm.emailCodeMode ? 0 : (vm.emailCodeSent ? 2 : 1)
    // The focus goes where the user types next: the form's first field, the code once it is sent
    // (a hidden field must not keep taking the keys).
    function focusStep() {
        if (!tab.visible)
            return
        const field = [loginEmail, codeEmail, codeField][tab.step]
        if (!field.activeFocus)
            field.forceActiveFocus()
    }
    onStepChanged: Qt.callLater(tab.focusStep)
    function focusFirst() {
        focusStep()
    }

    ColumnLayout {
        visible: !tab.vm.emailCodeMode
        Layout.fillWidth: true
        spacing: MSizes.spaceL
        SignInCaption { text: "Email" }
        SignInEmailField {
            id: loginEmail
            objectName: "authEmail"
            Layout.topMargin: -4
            text: tab.vm.email
            onTextChanged: if (text !== tab.vm.email) tab.vm.email = text
            onAccepted: loginPassword.forceActiveFocus()
        }
        SignInCaption { text: Texts.t("auth.password") }
        SignInField {
            id: loginPassword
            objectName: "authPassword"
            Layout.fillWidth: true
            Layout.topMargin: -4
            secret: true
            revealed: !tab.vm.obscure
            toggleObjectName: "authPasswordEye"
            hint: Texts.t("auth.passHint2")
            label: Texts.t("auth.password")
            text: tab.vm.password
            onTextChanged: if (text !== tab.vm.password) tab.vm.password = text
            onRevealToggled: tab.vm.toggleObscure()
            onAccepted: tab.vm.login()
        }
        SignInLink {
            objectName: "authForgot"
            Layout.topMargin: -6
            align: Text.AlignRight
            rightPadding: 0
            size: 13
            text: Texts.t("auth.forgot")
            onClicked: tab.vm.showEmailCodeForm()
        }
        SignInCta {
            Layout.fillWidth: true
            buttonObjectName: "authLogin"
            busy: tab.vm.busy
            label: Texts.t("auth.signIn")
            onClicked: tab.vm.login()
        }
        SignInLink {
            objectName: "authEmailCodeLink"
            text: Texts.t("auth.emailCodeLink")
            onClicked: tab.vm.showEmailCodeForm()
        }
        SignInNote {
            Layout.topMargin: -6
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("auth.emailNote")
        }
    }
    ColumnLayout {
        visible: tab.vm.emailCodeMode && !tab.vm.emailCodeSent
        Layout.fillWidth: true
        spacing: MSizes.spaceL
        SignInBody { text: Texts.t("auth.emailCodeIntro") }
        SignInCaption { text: "Email" }
        SignInEmailField {
            id: codeEmail
            objectName: "authCodeEmail"
            Layout.topMargin: -4
            text: tab.vm.email
            onTextChanged: if (text !== tab.vm.email) tab.vm.email = text
            onAccepted: tab.vm.emailCodeSend()
        }
        SignInCta {
            Layout.fillWidth: true
            Layout.topMargin: MSizes.spaceXs
            buttonObjectName: "authEmailCodeSend"
            busy: tab.vm.busy
            label: Texts.t("auth.emailCodeSend")
            onClicked: tab.vm.emailCodeSend()
        }
        SignInLink {
            objectName: "authEmailCodeHave"
            visible: tab.vm.emailCodeAtHand
            text: Texts.t("auth.emailCodeHave")
            onClicked: tab.vm.enterEmailCode()
        }
        SignInLink {
            objectName: "authEmailCodeBack"
            text: Texts.t("auth.emailCodeBack")
            onClicked: tab.vm.showPasswordForm()
        }
    }
    ColumnLayout {
        visible: tab.vm.emailCodeMode && tab.vm.emailCodeSent
        Layout.fillWidth: true
        spacing: MSizes.spaceL
        SignInBody { text: Texts.t("auth.emailCodeSent", { email: tab.vm.email.trim() }) }
        SignInCaption { text: Texts.t("auth.emailCodeLabel") }
        SignInCodeField {
            id: codeField
            objectName: "authEmailCode"
            label: Texts.t("auth.emailCodeLabel")
            Layout.topMargin: -4
            text: tab.vm.code
            onTextChanged: if (text !== tab.vm.code) tab.vm.code = text
            onAccepted: tab.vm.emailCodeVerify()
        }
        SignInCta {
            Layout.fillWidth: true
            Layout.topMargin: MSizes.spaceXs
            buttonObjectName: "authEmailCodeVerify"
            busy: tab.vm.busy
            label: Texts.t("auth.signIn")
            onClicked: tab.vm.emailCodeVerify()
        }
        SignInLink {
            objectName: "authEmailCodeOther"
            text: Texts.t("auth.emailCodeOther")
            onClicked: tab.vm.anotherAddress()
        }
    }
}
