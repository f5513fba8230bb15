import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The sign-in screen: four tabs, every way to a session, and the activation overlay.
Page {
    id: page
    // A screen reader names the page by its title (the toolkit reads a page as a tab).
    title: authVm.tab === AuthViewModel.Reg ? Texts.t("auth.regTitle") : Texts.t("auth.loginTitle")
    Accessible.name: title
    objectName: "authPage"

    required property SignInServices services
    property bool loginFirst: false
    property bool resumeActivation: false
    signal done()
    signal activationCancelled()

    readonly property int tab: authVm.tab
    // What the tabs and the overlay work with.
    readonly property AuthViewModel authModel: authVm

    AuthViewModel {
        id: authVm
        services: page.services
        loginFirst: page.loginFirst
        resumeActivation: page.resumeActivation
        onDone: page.done()
        onActivationCancelled: page.activationCancelled()
    }
    Component.onCompleted: authVm.start()
    // The keys go where the user types first: the open tab's first field (the Telegram tab has
    // none; its page keeps them).
    StackView.onActivated: if (!page.resumeActivation) Qt.callLater(page.focusForm)
    function focusForm() {
        const forms = [signUpForm, null, codeForm, emailForm]
        const form = forms[authVm.tab]
        if (form)
            form.focusFirst()
    }

    // A new tab's form fades in while it slides from 6 % of its width on the right.
    onTabChanged: {
        if (Motion.enabled)
            tabSwitch.restart()
    }

    background: MQuietBackground {}

    // A tab button, so that a screen reader reads a tab (the toolkit keeps a control's own role).
    component AuthTab: TabButton {
        id: tabButton
        required property int tabIndex
        readonly property bool selected: authVm.tab === tabIndex
        // The model says which tab is open.
        checkable: false
        text: tabBar.labels[tabIndex]
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        padding: MSizes.spaceXs
        topPadding: MSizes.spaceL
        bottomPadding: MSizes.spaceL
        focusPolicy: Qt.TabFocus
        onClicked: authVm.switchTab(tabIndex)
        Keys.onReturnPressed: authVm.switchTab(tabIndex)
        Keys.onEnterPressed: authVm.switchTab(tabIndex)
        // The tabs are one segmented control: the arrows move between them.
        Keys.onLeftPressed: tabBar.step(tabIndex, -1)
        Keys.onRightPressed: tabBar.step(tabIndex, 1)
        Accessible.name: text
        Accessible.selectable: true
        Accessible.selected: selected
        contentItem: Text {
            textFormat: Text.PlainText
            text: tabButton.text
            font: MStyles.ui(tabBar.labelSize, 600)
            color: tabButton.selected ? MColors.ink : MColors.mint
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 9
            color: tabButton.selected ? MColors.gold : "transparent"
            MFocusRing { target: tabButton; targetRadius: 9 }
        }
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
            spacing: MSizes.spaceXl

            // Header.
            Item { Layout.preferredHeight: 20 }
            MLogo {
                Layout.alignment: Qt.AlignHCenter
                size: 56
            }
            Text {
                textFormat: Text.PlainText
                objectName: "authTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.display(32)
                lineHeight: 1.05
                color: MColors.text
                text: authVm.tab === AuthViewModel.Reg ? Texts.t("auth.regTitle") : Texts.t("auth.loginTitle")
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: -4
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textBody)
                color: MColors.mint
                text: authVm.tab === AuthViewModel.Reg ? Texts.t("auth.regSub") : Texts.t("auth.loginSub")
            }

            // Tab bar. The four labels share one size: the largest, up to 13, at which the longest fits.
            Rectangle {
                id: tabBar
                readonly property var labels: [Texts.t("auth.tabReg"), "Telegram", Texts.t("auth.tabCode"), "Email"]
                // The four tabs are equally wide; a label has the room inside a tab's padding.
                readonly property real labelSize: MStyles.uiSizeFitting(labels, firstTab.availableWidth, 13, 9, 600)
                Layout.fillWidth: true
                Layout.topMargin: MSizes.spaceM
                implicitHeight: tabRow.implicitHeight + 8
                radius: MSizes.radiusCard
                color: MColors.alpha(MColors.card, 0.7)
                border.width: 1
                border.color: MColors.hairline
                // Opens the neighbouring tab and moves the focus onto it.
                function step(from, by) {
                    const to = Math.max(0, Math.min(3, from + by))
                    authVm.switchTab(to)
                    tabRow.children[to].forceActiveFocus(Qt.TabFocusReason)
                }
                RowLayout {
                    id: tabRow
                    anchors.fill: parent
                    anchors.margins: MSizes.spaceXs
                    spacing: MSizes.spaceXs
                    AuthTab { id: firstTab; objectName: "authTab0"; tabIndex: 0 }
                    AuthTab { objectName: "authTab1"; tabIndex: 1 }
                    AuthTab { objectName: "authTab2"; tabIndex: 2 }
                    AuthTab { objectName: "authTab3"; tabIndex: 3 }
                }
            }

            // The forms: only the current tab's takes room.
            ColumnLayout {
                id: forms
                property real slide: 0
                Layout.fillWidth: true
                Layout.topMargin: MSizes.spaceS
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

                AuthSignUpTab {
                    id: signUpForm
                    vm: page.authModel
                    visible: authVm.tab === AuthViewModel.Reg
                    Layout.fillWidth: true
                }
                AuthTelegramTab {
                    vm: page.authModel
                    visible: authVm.tab === AuthViewModel.Telegram
                    Layout.fillWidth: true
                }
                AuthCodeTab {
                    id: codeForm
                    vm: page.authModel
                    visible: authVm.tab === AuthViewModel.BotCode
                    Layout.fillWidth: true
                }
                AuthEmailTab {
                    id: emailForm
                    vm: page.authModel
                    visible: authVm.tab === AuthViewModel.Email
                    Layout.fillWidth: true
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "authError"
                visible: authVm.error !== "" && !authVm.activating
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textLabel, 600)
                color: MColors.red
                text: authVm.error
            }

            // Invite block.
            ColumnLayout {
                visible: authVm.inviteVisible
                Layout.fillWidth: true
                spacing: MSizes.spaceS
                SignInLink {
                    objectName: "authHaveInvite"
                    visible: !authVm.showInvite
                    size: 13
                    text: Texts.t("auth.haveInvite")
                    onClicked: authVm.expandInvite()
                }
                SignInCaption {
                    visible: authVm.showInvite
                    text: Texts.t("auth.inviteLabel")
                }
                SignInField {
                    objectName: "authInvite"
                    visible: authVm.showInvite
                    Layout.fillWidth: true
                    font: MStyles.mono(MSizes.textButton, 600)
                    hintFont: MStyles.ui(MSizes.textBody)
                    hint: Texts.t("auth.inviteHint")
                    label: Texts.t("auth.inviteLabel")
                    inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: authVm.invite
                    onTextChanged: if (text !== authVm.invite) authVm.invite = text
                }
                SignInNote {
                    visible: authVm.showInvite
                    text: Texts.t("auth.inviteNote")
                }
            }

            // Footer switch.
            SignInLink {
                objectName: "authRegisterFree"
                visible: authVm.footerVisible
                Layout.topMargin: MSizes.spaceXs
                size: 13.5
                weight: 400
                tint: MColors.mint
                text: Texts.t("auth.noAccount")
                accent: Texts.t("auth.registerFree")
                onClicked: authVm.switchTab(0)
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    AuthActivationOverlay {
        objectName: "activationOverlay"
        anchors.fill: parent
        visible: authVm.activating
        vm: page.authModel
    }
}
