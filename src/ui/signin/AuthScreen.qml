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
    readonly property int tab: vm.tab

    AuthViewModel {
        id: vm
        services: page.services
        loginFirst: page.loginFirst
        resumeActivation: page.resumeActivation
        onDone: page.done()
        onActivationCancelled: page.activationCancelled()
    }
    Component.onCompleted: vm.start()

    // A new tab's form fades in while it slides from 6 % of its width on the right.
    onTabChanged: {
        if (Motion.enabled)
            tabSwitch.restart()
    }

    background: MQuietBackground {}

    component AuthTab: Button {
        id: tabButton
        required property int tabIndex
        readonly property bool selected: vm.tab === tabIndex
        text: tabBar.labels[tabIndex]
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        padding: 4
        topPadding: 10
        bottomPadding: 10
        focusPolicy: Qt.TabFocus
        onClicked: vm.switchTab(tabIndex)
        contentItem: Text {
            text: tabButton.text
            font: MStyles.ui(tabBar.labelSize, 600)
            color: tabButton.selected ? MColors.ink : MColors.mint
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
        }
        background: Rectangle {
            radius: 9
            color: tabButton.selected ? MColors.gold : "transparent"
            border.width: tabButton.visualFocus ? 1 : 0
            border.color: MColors.gold
        }
    }
    component Caption: Text {
        Layout.fillWidth: true
        Layout.topMargin: 4
        font: MStyles.ui(13, 600)
        color: MColors.mint
        wrapMode: Text.WordWrap
    }
    component Body: Text {
        Layout.fillWidth: true
        font: MStyles.ui(14)
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.round(font.pixelSize * 1.45)
        color: MColors.text
        wrapMode: Text.WordWrap
    }
    component Note: Text {
        Layout.fillWidth: true
        font: MStyles.ui(12.5)
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.round(font.pixelSize * 1.45)
        color: MColors.mint
        wrapMode: Text.WordWrap
    }
    component EmailField: SignInField {
        Layout.fillWidth: true
        hint: "name@example.com"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        text: vm.email
        onTextChanged: if (text !== vm.email) vm.email = text
    }
    component CodeField: SignInField {
        Layout.fillWidth: true
        maximumLength: 6
        horizontalAlignment: Text.AlignHCenter
        // The spacing after the last digit would pull the centred code to the left.
        leftPadding: 20
        rightPadding: 12
        font: {
            const spaced = MStyles.mono(24, 600)
            spaced.letterSpacing = 8
            return spaced
        }
        hintFont: MStyles.ui(15)
        inputMethodHints: Qt.ImhDigitsOnly
        hint: Texts.t("auth.codeHint")
        text: vm.code
        onTextChanged: if (text !== vm.code) vm.code = text
    }
    component PasswordField: SignInField {
        Layout.fillWidth: true
        secret: true
        revealed: !vm.obscure
        toggleObjectName: "authPasswordEye"
        text: vm.password
        onTextChanged: if (text !== vm.password) vm.password = text
        onRevealToggled: vm.toggleObscure()
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            // Narrow windows keep more room for the longest button label.
            width: Math.min(scroll.availableWidth - (scroll.availableWidth < 400 ? 32 : 48), 520)
            x: (scroll.availableWidth - width) / 2
            spacing: 12

            // Header.
            Item { Layout.preferredHeight: 20 }
            MLogo {
                Layout.alignment: Qt.AlignHCenter
                size: 56
            }
            Text {
                objectName: "authTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.display(32)
                lineHeight: 1.05
                color: MColors.text
                text: vm.tab === 0 ? Texts.t("auth.regTitle") : Texts.t("auth.loginTitle")
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: -4
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(14)
                color: MColors.mint
                text: vm.tab === 0 ? Texts.t("auth.regSub") : Texts.t("auth.loginSub")
            }

            // Tab bar. The four labels share one size: the largest, up to 13, at which the longest fits.
            Rectangle {
                id: tabBar
                readonly property var labels: [Texts.t("auth.tabReg"), "Telegram", Texts.t("auth.tabCode"), "Email"]
                readonly property real labelRoom: (width - 8 - 3 * 4) / 4 - 8
                readonly property real labelSize: {
                    const widest = Math.max(...labels.map(label => tabMetrics.advanceWidth(label)))
                    return Math.max(9, Math.min(13, Math.floor(13 * labelRoom / Math.max(1, widest))))
                }
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: tabRow.implicitHeight + 8
                radius: 12
                color: MColors.alpha(MColors.card, 0.7)
                border.width: 1
                border.color: MColors.hairline
                RowLayout {
                    id: tabRow
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 4
                    AuthTab { objectName: "authTab0"; tabIndex: 0 }
                    AuthTab { objectName: "authTab1"; tabIndex: 1 }
                    AuthTab { objectName: "authTab2"; tabIndex: 2 }
                    AuthTab { objectName: "authTab3"; tabIndex: 3 }
                }
                FontMetrics {
                    id: tabMetrics
                    font: MStyles.ui(13, 600)
                }
            }

            // The forms: only the current tab's takes room.
            ColumnLayout {
                id: forms
                property real slide: 0
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 0
                opacity: 1 - slide
                transform: Translate { x: forms.slide * forms.width * 0.06 }

                NumberAnimation {
                    id: tabSwitch
                    target: forms
                    property: "slide"
                    from: 1
                    to: 0
                    duration: 220
                    easing.type: Easing.OutCubic
                }

                // Sign up.
                ColumnLayout {
                    visible: vm.tab === 0
                    Layout.fillWidth: true
                    spacing: 10
                    GridLayout {
                        Layout.fillWidth: true
                        columns: column.width > 460 ? 2 : 1
                        columnSpacing: 12
                        rowSpacing: 10
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            spacing: 6
                            Caption { text: Texts.t("auth.yourName") }
                            SignInField {
                                objectName: "authName"
                                Layout.fillWidth: true
                                hint: Texts.t("auth.yourNameHint")
                                text: vm.name
                                onTextChanged: if (text !== vm.name) vm.name = text
                                onAccepted: regEmail.forceActiveFocus()
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            spacing: 6
                            Caption { text: "Email" }
                            EmailField {
                                id: regEmail
                                objectName: "authRegEmail"
                                onAccepted: regPassword.forceActiveFocus()
                            }
                        }
                    }
                    Caption { text: Texts.t("auth.password") }
                    PasswordField {
                        id: regPassword
                        Layout.topMargin: -4
                        objectName: "authRegPassword"
                        hint: Texts.t("auth.passHint")
                        onAccepted: vm.registerAccount()
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        implicitHeight: tgNote.implicitHeight + 24
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: MColors.hairline
                        RowLayout {
                            id: tgNote
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 10
                            TelegramLogo {
                                Layout.alignment: Qt.AlignTop
                                size: 18
                            }
                            Note { text: Texts.t("auth.regTgNote") }
                        }
                    }
                    SignInCta {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        buttonObjectName: "authRegister"
                        busy: vm.busy
                        label: Texts.t("auth.regCta")
                        onClicked: vm.registerAccount()
                    }
                    Note {
                        horizontalAlignment: Text.AlignHCenter
                        font: MStyles.ui(11.5)
                        text: Texts.t("auth.terms")
                    }
                }

                // Telegram.
                ColumnLayout {
                    visible: vm.tab === 1
                    Layout.fillWidth: true
                    spacing: 12
                    Body { text: Texts.t("auth.tgIntro") }
                    SignInCta {
                        visible: !vm.tgWaiting
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        buttonObjectName: "authTelegramContinue"
                        busy: vm.busy
                        fill: page.telegramBlue
                        icon: Component { TelegramLogo { size: 18 } }
                        label: Texts.t("auth.tgContinue")
                        onClicked: vm.continueWithTelegram()
                    }
                    ColumnLayout {
                        visible: vm.tgWaiting
                        Layout.fillWidth: true
                        spacing: 6
                        SignInSpinner {
                            Layout.alignment: Qt.AlignHCenter
                            visible: vm.tgWaiting
                        }
                        Body {
                            horizontalAlignment: Text.AlignHCenter
                            text: Texts.t("auth.tgWaiting")
                        }
                        SignInLink {
                            objectName: "authTelegramAgain"
                            text: Texts.t("auth.tgOpenAgain")
                            onClicked: vm.openTelegramAgain()
                        }
                        SignInLink {
                            objectName: "authTelegramCancel"
                            Layout.topMargin: -6
                            tint: MColors.mint
                            text: Texts.t("auth.cancel")
                            onClicked: vm.cancelTelegram()
                        }
                        Note {
                            objectName: "authTelegramFallback"
                            horizontalAlignment: Text.AlignHCenter
                            // After a link that could not open, this is the way on: said louder.
                            color: vm.linkFailed ? MColors.warn : MColors.mint
                            text: Texts.t("auth.tgFallback")
                        }
                    }
                }

                // Connection code.
                ColumnLayout {
                    visible: vm.tab === 2
                    Layout.fillWidth: true
                    spacing: 10
                    Body { text: Texts.t("auth.codeIntro") }
                    SignInLink {
                        objectName: "authOpenBotCode"
                        Layout.topMargin: -4
                        align: Text.AlignLeft
                        leftPadding: 0
                        text: Texts.t("auth.openBotCode")
                        onClicked: vm.openBotForCode()
                    }
                    Caption { text: Texts.t("auth.codeLabel") }
                    CodeField {
                        objectName: "authBotCode"
                        Layout.topMargin: -4
                        onAccepted: vm.verifyCode()
                    }
                    SignInCta {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        buttonObjectName: "authVerifyCode"
                        busy: vm.busy
                        label: Texts.t("auth.signIn")
                        onClicked: vm.verifyCode()
                    }
                }

                // E-mail: the password form, or the e-mailed code form.
                ColumnLayout {
                    visible: vm.tab === 3 && !vm.emailCodeMode
                    Layout.fillWidth: true
                    spacing: 10
                    Caption { text: "Email" }
                    EmailField {
                        objectName: "authEmail"
                        Layout.topMargin: -4
                        onAccepted: loginPassword.forceActiveFocus()
                    }
                    Caption { text: Texts.t("auth.password") }
                    PasswordField {
                        id: loginPassword
                        objectName: "authPassword"
                        Layout.topMargin: -4
                        hint: Texts.t("auth.passHint2")
                        onAccepted: vm.login()
                    }
                    SignInLink {
                        objectName: "authForgot"
                        Layout.topMargin: -6
                        align: Text.AlignRight
                        rightPadding: 0
                        size: 13
                        text: Texts.t("auth.forgot")
                        onClicked: vm.showEmailCodeForm()
                    }
                    SignInCta {
                        Layout.fillWidth: true
                        buttonObjectName: "authLogin"
                        busy: vm.busy
                        label: Texts.t("auth.signIn")
                        onClicked: vm.login()
                    }
                    SignInLink {
                        objectName: "authEmailCodeLink"
                        text: Texts.t("auth.emailCodeLink")
                        onClicked: vm.showEmailCodeForm()
                    }
                    Note {
                        Layout.topMargin: -6
                        horizontalAlignment: Text.AlignHCenter
                        text: Texts.t("auth.emailNote")
                    }
                }
                ColumnLayout {
                    visible: vm.tab === 3 && vm.emailCodeMode && !vm.emailCodeSent
                    Layout.fillWidth: true
                    spacing: 10
                    Body { text: Texts.t("auth.emailCodeIntro") }
                    Caption { text: "Email" }
                    EmailField {
                        objectName: "authCodeEmail"
                        Layout.topMargin: -4
                        onAccepted: vm.emailCodeSend()
                    }
                    SignInCta {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        buttonObjectName: "authEmailCodeSend"
                        busy: vm.busy
                        label: Texts.t("auth.emailCodeSend")
                        onClicked: vm.emailCodeSend()
                    }
                    SignInLink {
                        objectName: "authEmailCodeBack"
                        text: Texts.t("auth.emailCodeBack")
                        onClicked: vm.showPasswordForm()
                    }
                }
                ColumnLayout {
                    visible: vm.tab === 3 && vm.emailCodeMode && vm.emailCodeSent
                    Layout.fillWidth: true
                    spacing: 10
                    Body { text: Texts.t("auth.emailCodeSent", { email: vm.email.trim() }) }
                    Caption { text: Texts.t("auth.emailCodeLabel") }
                    CodeField {
                        objectName: "authEmailCode"
                        Layout.topMargin: -4
                        onAccepted: vm.emailCodeVerify()
                    }
                    SignInCta {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        buttonObjectName: "authEmailCodeVerify"
                        busy: vm.busy
                        label: Texts.t("auth.signIn")
                        onClicked: vm.emailCodeVerify()
                    }
                    SignInLink {
                        objectName: "authEmailCodeOther"
                        text: Texts.t("auth.emailCodeOther")
                        onClicked: vm.anotherAddress()
                    }
                }
            }

            Text {
                objectName: "authError"
                visible: vm.error !== "" && !vm.activating
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(13.5, 600)
                color: MColors.red
                text: vm.error
            }

            // Invite block.
            ColumnLayout {
                visible: vm.inviteVisible
                Layout.fillWidth: true
                spacing: 6
                SignInLink {
                    objectName: "authHaveInvite"
                    visible: !vm.showInvite
                    size: 13
                    text: Texts.t("auth.haveInvite")
                    onClicked: vm.expandInvite()
                }
                Caption {
                    visible: vm.showInvite
                    text: Texts.t("auth.inviteLabel")
                }
                SignInField {
                    objectName: "authInvite"
                    visible: vm.showInvite
                    Layout.fillWidth: true
                    font: MStyles.mono(15, 600)
                    hintFont: MStyles.ui(14)
                    hint: Texts.t("auth.inviteHint")
                    inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: vm.invite
                    onTextChanged: if (text !== vm.invite) vm.invite = text
                }
                Note {
                    visible: vm.showInvite
                    text: Texts.t("auth.inviteNote")
                }
            }

            // Footer switch.
            SignInLink {
                objectName: "authRegisterFree"
                visible: vm.footerVisible
                Layout.topMargin: 4
                size: 13.5
                weight: 400
                tint: MColors.mint
                text: Texts.t("auth.noAccount") + "<font color=\"" + MColors.gold + "\"><b>"
                      + Texts.t("auth.registerFree") + "</b></font>"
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
            color: MColors.alpha(MColors.ink, 0.7)
        }
        // The page underneath takes no input while the overlay shows.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }

        MCard {
            id: activationCard
            // The card takes no tap of its own; its controls do.
            enabled: true
            activeFocusOnTab: false
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 380)
            height: Math.min(parent.height - 32, activation.implicitHeight + 32)

            Flickable {
                id: activationFlick
                width: parent.width
                height: parent.height
                contentWidth: width
                contentHeight: activation.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                ColumnLayout {
                    id: activation
                    width: activationFlick.width
                    spacing: 12

                    MLogo {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 4
                        size: 44
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font: MStyles.display(26)
                        lineHeight: 1.05
                        color: MColors.text
                        text: Texts.t("auth.activateTitle")
                    }
                    Body {
                        text: vm.resumeActivation ? Texts.t("auth.activateResume") : Texts.t("auth.activateBody")
                    }
                    Repeater {
                        model: ["auth.activateStep1", "auth.activateStep2", "auth.activateStep3"]
                        delegate: RowLayout {
                            required property int index
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 10
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: 22
                                implicitHeight: 22
                                radius: 11
                                color: MColors.gold
                                Text {
                                    anchors.centerIn: parent
                                    text: String(index + 1)
                                    font: MStyles.ui(12, 700)
                                    color: MColors.ink
                                }
                            }
                            Body {
                                Layout.alignment: Qt.AlignVCenter
                                font: MStyles.ui(13.5)
                                text: Texts.t(modelData)
                            }
                        }
                    }
                    Text {
                        objectName: "activationTunnelNote"
                        visible: vm.tunnelNote !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(13, 600)
                        color: MColors.gold
                        text: vm.tunnelNote
                    }
                    SignInCta {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        buttonObjectName: "activationOpenBot"
                        fill: page.telegramBlue
                        icon: Component { TelegramLogo { size: 18 } }
                        label: Texts.t("auth.activateCta")
                        onClicked: vm.openActivationBot()
                    }
                    Note { text: Texts.t("auth.activateHelp") }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        SignInSpinner {
                            size: 20
                            visible: vm.activating
                        }
                        Note {
                            color: MColors.text
                            text: Texts.t("auth.activateWaiting")
                        }
                    }
                    SignInLink {
                        objectName: "activationCheck"
                        enabled: !vm.busy
                        text: Texts.t("auth.activateCheck")
                        onClicked: vm.checkActivation()
                    }
                    Text {
                        objectName: "activationError"
                        visible: vm.error !== ""
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(13.5, 600)
                        color: MColors.red
                        text: vm.error
                    }
                    SignInLink {
                        objectName: "activationCancel"
                        Layout.topMargin: -8
                        tint: MColors.mint
                        text: Texts.t("auth.cancel")
                        onClicked: vm.cancelActivation()
                    }
                }
            }
        }
    }
}
