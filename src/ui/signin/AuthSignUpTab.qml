import QtQuick
import QtQuick.Layouts
import Mirvalo

// The sign-up tab: name, e-mail and password, the Telegram note and the call-to-action.
ColumnLayout {
    id: tab
    // The screen's AuthViewModel.
    required property AuthViewModel vm
    spacing: MSizes.spaceL
    function focusFirst() {
        nameField.forceActiveFocus(Qt.TabFocusReason)
    }

    GridLayout {
        Layout.fillWidth: true
        columns: tab.width > 460 ? 2 : 1
        columnSpacing: MSizes.spaceXl
        rowSpacing: MSizes.spaceL
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: MSizes.spaceS
            SignInCaption { text: Texts.t("auth.yourName") }
            SignInField {
                id: nameField
                objectName: "authName"
                Layout.fillWidth: true
                hint: Texts.t("auth.yourNameHint")
                label: Texts.t("auth.yourName")
                text: tab.vm.name
                onTextChanged: if (text !== tab.vm.name) tab.vm.name = text
                onAccepted: regEmail.forceActiveFocus()
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: MSizes.spaceS
            SignInCaption { text: "Email" }
            SignInEmailField {
                id: regEmail
                objectName: "authRegEmail"
                text: tab.vm.email
                onTextChanged: if (text !== tab.vm.email) tab.vm.email = text
                onAccepted: regPassword.forceActiveFocus()
            }
        }
    }
    SignInCaption { text: Texts.t("auth.password") }
    SignInField {
        id: regPassword
        objectName: "authRegPassword"
        Layout.fillWidth: true
        Layout.topMargin: -4
        secret: true
        revealed: !tab.vm.obscure
        toggleObjectName: "authPasswordEye"
        hint: Texts.t("auth.passHint")
        label: Texts.t("auth.password")
        text: tab.vm.password
        onTextChanged: if (text !== tab.vm.password) tab.vm.password = text
        onRevealToggled: tab.vm.toggleObscure()
        onAccepted: tab.vm.registerAccount()
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: MSizes.spaceXs
        implicitHeight: tgNote.implicitHeight + 24
        radius: MSizes.radiusCard
        color: "transparent"
        border.width: 1
        border.color: MColors.hairline
        RowLayout {
            id: tgNote
            anchors.fill: parent
            anchors.margins: MSizes.spaceXl
            spacing: MSizes.spaceL
            TelegramLogo {
                Layout.alignment: Qt.AlignTop
                size: 18
            }
            SignInNote { text: Texts.t("auth.regTgNote") }
        }
    }
    SignInCta {
        Layout.fillWidth: true
        Layout.topMargin: MSizes.spaceXs
        buttonObjectName: "authRegister"
        busy: tab.vm.busy
        label: Texts.t("auth.regCta")
        onClicked: tab.vm.registerAccount()
    }
    SignInNote {
        horizontalAlignment: Text.AlignHCenter
        font: MStyles.ui(MSizes.textTiny)
        text: Texts.t("auth.terms")
    }
}
