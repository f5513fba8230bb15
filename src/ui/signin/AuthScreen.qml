import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The sign-in screen: four tabs, every way to a session, and the activation overlay.
Page {
    id: page
    objectName: "authPage"

    required property SignInServices services
    property bool loginFirst: false
    property bool resumeActivation: false
    signal done()
    signal activationCancelled()

    readonly property color telegramBlue: "#2AABEE"

    AuthViewModel {
        id: vm
        services: page.services
        loginFirst: page.loginFirst
        resumeActivation: page.resumeActivation
        onDone: page.done()
        onActivationCancelled: page.activationCancelled()
    }
    Component.onCompleted: vm.start()

    component AuthTab: Button {
        required property int tabIndex
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        checkable: true
        checked: vm.tab === tabIndex
        onClicked: vm.switchTab(tabIndex)
    }
    component EmailField: TextField {
        Layout.fillWidth: true
        placeholderText: "name@example.com"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        text: vm.email
        onTextEdited: vm.email = text
    }
    component CodeField: TextField {
        Layout.fillWidth: true
        maximumLength: 6
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 24
        font.letterSpacing: 8
        inputMethodHints: Qt.ImhDigitsOnly
        placeholderText: Texts.t("auth.codeHint")
        text: vm.code
        onTextEdited: vm.code = text
    }
    component PasswordField: RowLayout {
        property alias hint: field.placeholderText
        property alias fieldObjectName: field.objectName
        signal accepted()
        Layout.fillWidth: true
        TextField {
            id: field
            Layout.fillWidth: true
            echoMode: vm.obscure ? TextInput.Password : TextInput.Normal
            text: vm.password
            onTextEdited: vm.password = text
            onAccepted: parent.accepted()
        }
        ToolButton {
            objectName: "authPasswordEye"
            text: vm.obscure ? "Aa" : "••"
            onClicked: vm.toggleObscure()
        }
    }
    // A call-to-action: a spinner while a call runs.
    component Cta: Item {
        id: cta
        property alias text: button.text
        property alias buttonObjectName: button.objectName
        property color fill: "transparent"
        signal clicked()
        Layout.fillWidth: true
        implicitHeight: button.implicitHeight
        Button {
            id: button
            anchors.fill: parent
            visible: !vm.busy
            highlighted: cta.fill.a === 0
            onClicked: cta.clicked()
            // Only a given fill replaces the style's own.
            Component.onCompleted: {
                if (cta.fill.a > 0) {
                    palette.button = cta.fill
                    palette.buttonText = "white"
                }
            }
        }
        BusyIndicator {
            anchors.centerIn: parent
            height: parent.height
            visible: vm.busy
            running: visible
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, 520)
            x: (parent.width - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 24 }
            Label {
                objectName: "authTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 24
                font.bold: true
                text: vm.tab === 0 ? Texts.t("auth.regTitle") : Texts.t("auth.loginTitle")
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: vm.tab === 0 ? Texts.t("auth.regSub") : Texts.t("auth.loginSub")
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                AuthTab { objectName: "authTab0"; tabIndex: 0; text: Texts.t("auth.tabReg") }
                AuthTab { objectName: "authTab1"; tabIndex: 1; text: "Telegram" }
                AuthTab { objectName: "authTab2"; tabIndex: 2; text: Texts.t("auth.tabCode") }
                AuthTab { objectName: "authTab3"; tabIndex: 3; text: "Email" }
            }

            StackLayout {
                Layout.fillWidth: true
                currentIndex: vm.tab

                // Sign up.
                ColumnLayout {
                    spacing: 8
                    GridLayout {
                        Layout.fillWidth: true
                        columns: column.width > 460 ? 2 : 1
                        TextField {
                            objectName: "authName"
                            Layout.fillWidth: true
                            placeholderText: Texts.t("auth.yourNameHint")
                            text: vm.name
                            onTextEdited: vm.name = text
                        }
                        EmailField { objectName: "authRegEmail" }
                    }
                    PasswordField {
                        fieldObjectName: "authRegPassword"
                        hint: Texts.t("auth.passHint")
                        onAccepted: vm.registerAccount()
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        text: Texts.t("auth.regTgNote")
                    }
                    Cta {
                        buttonObjectName: "authRegister"
                        text: Texts.t("auth.regCta")
                        onClicked: vm.registerAccount()
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: 11
                        text: Texts.t("auth.terms")
                    }
                }

                // Telegram.
                ColumnLayout {
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: Texts.t("auth.tgIntro")
                    }
                    Cta {
                        visible: !vm.tgWaiting
                        buttonObjectName: "authTelegramContinue"
                        fill: page.telegramBlue
                        text: Texts.t("auth.tgContinue")
                        onClicked: vm.continueWithTelegram()
                    }
                    ColumnLayout {
                        visible: vm.tgWaiting
                        Layout.fillWidth: true
                        BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: Texts.t("auth.tgWaiting")
                        }
                        Button {
                            objectName: "authTelegramAgain"
                            flat: true
                            Layout.alignment: Qt.AlignHCenter
                            text: Texts.t("auth.tgOpenAgain")
                            onClicked: vm.openTelegramAgain()
                        }
                        Button {
                            objectName: "authTelegramCancel"
                            flat: true
                            Layout.alignment: Qt.AlignHCenter
                            text: Texts.t("auth.cancel")
                            onClicked: vm.cancelTelegram()
                        }
                        Label {
                            objectName: "authTelegramFallback"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            font.pixelSize: 12
                            font.bold: vm.linkFailed
                            text: Texts.t("auth.tgFallback")
                        }
                    }
                }

                // Connection code.
                ColumnLayout {
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: Texts.t("auth.codeIntro")
                    }
                    Button {
                        objectName: "authOpenBotCode"
                        flat: true
                        text: Texts.t("auth.openBotCode")
                        onClicked: vm.openBotForCode()
                    }
                    Label { text: Texts.t("auth.codeLabel") }
                    CodeField {
                        objectName: "authBotCode"
                        onAccepted: vm.verifyCode()
                    }
                    Cta {
                        buttonObjectName: "authVerifyCode"
                        text: Texts.t("auth.signIn")
                        onClicked: vm.verifyCode()
                    }
                }

                // E-mail: password form, or the e-mailed code form.
                ColumnLayout {
                    spacing: 8
                    ColumnLayout {
                        visible: !vm.emailCodeMode
                        Layout.fillWidth: true
                        Label { text: "Email" }
                        EmailField { objectName: "authEmail" }
                        Label { text: Texts.t("auth.password") }
                        PasswordField {
                            fieldObjectName: "authPassword"
                            hint: Texts.t("auth.passHint2")
                            onAccepted: vm.login()
                        }
                        Button {
                            objectName: "authForgot"
                            flat: true
                            Layout.alignment: Qt.AlignRight
                            text: Texts.t("auth.forgot")
                            onClicked: vm.showEmailCodeForm()
                        }
                        Cta {
                            buttonObjectName: "authLogin"
                            text: Texts.t("auth.signIn")
                            onClicked: vm.login()
                        }
                        Button {
                            objectName: "authEmailCodeLink"
                            flat: true
                            Layout.alignment: Qt.AlignHCenter
                            text: Texts.t("auth.emailCodeLink")
                            onClicked: vm.showEmailCodeForm()
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            font.pixelSize: 12
                            text: Texts.t("auth.emailNote")
                        }
                    }
                    ColumnLayout {
                        visible: vm.emailCodeMode && !vm.emailCodeSent
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: Texts.t("auth.emailCodeIntro")
                        }
                        Label { text: "Email" }
                        EmailField {
                            objectName: "authCodeEmail"
                            onAccepted: vm.emailCodeSend()
                        }
                        Cta {
                            buttonObjectName: "authEmailCodeSend"
                            text: Texts.t("auth.emailCodeSend")
                            onClicked: vm.emailCodeSend()
                        }
                        Button {
                            flat: true
                            Layout.alignment: Qt.AlignHCenter
                            text: Texts.t("auth.emailCodeBack")
                            onClicked: vm.showPasswordForm()
                        }
                    }
                    ColumnLayout {
                        visible: vm.emailCodeMode && vm.emailCodeSent
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: Texts.t("auth.emailCodeSent", { email: vm.email.trim() })
                        }
                        Label { text: Texts.t("auth.emailCodeLabel") }
                        CodeField {
                            objectName: "authEmailCode"
                            onAccepted: vm.emailCodeVerify()
                        }
                        Cta {
                            buttonObjectName: "authEmailCodeVerify"
                            text: Texts.t("auth.signIn")
                            onClicked: vm.emailCodeVerify()
                        }
                        Button {
                            flat: true
                            Layout.alignment: Qt.AlignHCenter
                            text: Texts.t("auth.emailCodeOther")
                            onClicked: vm.anotherAddress()
                        }
                    }
                }
            }

            Label {
                objectName: "authError"
                visible: vm.error !== "" && !vm.activating
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: vm.error
            }

            // Invite block.
            ColumnLayout {
                visible: vm.inviteVisible
                Layout.fillWidth: true
                Button {
                    objectName: "authHaveInvite"
                    visible: !vm.showInvite
                    flat: true
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.t("auth.haveInvite")
                    onClicked: vm.expandInvite()
                }
                Label { visible: vm.showInvite; text: Texts.t("auth.inviteLabel") }
                TextField {
                    objectName: "authInvite"
                    visible: vm.showInvite
                    Layout.fillWidth: true
                    placeholderText: Texts.t("auth.inviteHint")
                    inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                    text: vm.invite
                    onTextEdited: vm.invite = text
                }
                Label {
                    visible: vm.showInvite
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    text: Texts.t("auth.inviteNote")
                }
            }

            // Footer switch.
            Button {
                objectName: "authRegisterFree"
                visible: vm.footerVisible
                flat: true
                Layout.alignment: Qt.AlignHCenter
                text: Texts.t("auth.noAccount") + Texts.t("auth.registerFree")
                onClicked: vm.switchTab(0)
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    // Activation overlay.
    Item {
        objectName: "activationOverlay"
        anchors.fill: parent
        visible: vm.activating

        Rectangle {
            anchors.fill: parent
            color: palette.shadow
            opacity: 0.55
        }
        MouseArea { anchors.fill: parent }

        Pane {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 380)
            height: Math.min(parent.height - 32, implicitHeight)

            ScrollView {
                anchors.fill: parent
                contentWidth: availableWidth

                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font.pixelSize: 20
                        font.bold: true
                        text: Texts.t("auth.activateTitle")
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: vm.resumeActivation ? Texts.t("auth.activateResume") : Texts.t("auth.activateBody")
                    }
                    Repeater {
                        model: ["auth.activateStep1", "auth.activateStep2", "auth.activateStep3"]
                        delegate: Label {
                            required property int index
                            required property string modelData
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: (index + 1) + ". " + Texts.t(modelData)
                        }
                    }
                    Label {
                        objectName: "activationTunnelNote"
                        visible: vm.tunnelNote !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: vm.tunnelNote
                    }
                    Button {
                        objectName: "activationOpenBot"
                        Layout.fillWidth: true
                        palette.button: page.telegramBlue
                        palette.buttonText: "white"
                        text: Texts.t("auth.activateCta")
                        onClicked: vm.openActivationBot()
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        text: Texts.t("auth.activateHelp")
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        BusyIndicator { running: vm.activating; implicitHeight: 24; implicitWidth: 24 }
                        Label { text: Texts.t("auth.activateWaiting") }
                    }
                    Button {
                        objectName: "activationCheck"
                        enabled: !vm.busy
                        flat: true
                        Layout.alignment: Qt.AlignHCenter
                        text: Texts.t("auth.activateCheck")
                        onClicked: vm.checkActivation()
                    }
                    Label {
                        objectName: "activationError"
                        visible: vm.error !== ""
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: vm.error
                    }
                    Button {
                        objectName: "activationCancel"
                        flat: true
                        Layout.alignment: Qt.AlignHCenter
                        text: Texts.t("auth.cancel")
                        onClicked: vm.cancelActivation()
                    }
                }
            }
        }
    }
}
