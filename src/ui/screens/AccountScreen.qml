import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The fourth tab: the account. A spinner while the shell loads it the first time, the error state
// when there is none, else the cards, in one column or, in a wide window, two (the subscription
// and the profile on the left). Pulling a column down reloads the account. The settings and extra
// cards and the about card sit in named slots (`telegramCard` … `aboutCard`).
Item {
    id: root
    // The MainShell, or any AccountShell face of it (the screenshots script one); the models take
    // either. Then the account screen's services and the sign-in services (login-code card).
    property QtObject shell
    property AccountServices services
    property SignInServices signInServices

    // The settings and extra cards in their slots, in the screen's order; null leaves a slot empty.
    property Component telegramCard: telegramComponent
    property Component connectionCard: connectionComponent
    property Component referralCard: referralComponent
    property Component parentalCard: parentalComponent
    property Component themeCard: themeComponent
    property Component switchesCard: switchesComponent
    property Component languageCard: languageComponent
    property Component aboutCard: null

    // The parental-control entry asks for its screen.
    signal parentalRequested()

    readonly property alias model: vm
    readonly property alias extras: extrasModel
    readonly property bool twoColumns: vm.twoColumns(width, height)

    AccountExtrasModel {
        id: extrasModel
        shell: root.shell
        services: root.services
        lang: Texts.code
    }
    AccountScreenModel {
        id: vm
        shell: root.shell
        services: root.services
        lang: Texts.code
        detaching: extrasModel.detaching
        referralShown: extrasModel.referralShown
    }

    Component {
        id: telegramComponent
        AccountTelegramCard { extras: extrasModel }
    }
    Component {
        id: connectionComponent
        AccountConnectionCard { extras: extrasModel }
    }
    Component {
        id: referralComponent
        AccountReferralCard { extras: extrasModel }
    }
    Component {
        id: parentalComponent
        AccountParentalCard {
            extras: extrasModel
            onEntryTapped: root.parentalRequested()
        }
    }
    Component {
        id: themeComponent
        AccountThemeCard {}
    }
    Component {
        id: switchesComponent
        AccountSwitchesCard { extras: extrasModel }
    }
    Component {
        id: languageComponent
        AccountLanguageCard { extras: extrasModel }
    }

    component Slot: Appear {
        id: slot
        property alias card: loader.sourceComponent
        property alias loaded: loader.item
        Layout.fillWidth: true
        visible: loader.item !== null
        Loader {
            id: loader
            width: slot.width
        }
    }

    component StaleBanner: Rectangle {
        objectName: "acctStale"
        implicitHeight: staleRow.implicitHeight + 24
        radius: MSizes.radiusCard
        color: MColors.alpha(MColors.warn, 0.12)
        border.width: 1
        border.color: MColors.alpha(MColors.warn, 0.55)
        RowLayout {
            id: staleRow
            x: 14
            y: 12
            width: parent.width - 28
            spacing: MSizes.spaceL
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignTop
                text: "⚠️"
                font: MStyles.ui(MSizes.textButton)
            }
            Text {
                objectName: "acctStaleText"
                Layout.fillWidth: true
                text: vm.staleText
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textSmall, 600)
                color: MColors.text
            }
        }
    }

    // The stale banner, the subscription and the profile.
    component LeadCards: ColumnLayout {
        spacing: MSizes.space2xl
        StaleBanner {
            visible: vm.staleText !== ""
            Layout.fillWidth: true
        }
        Appear {
            Layout.fillWidth: true
            delay: vm.delays.subscription
            AccountSubscriptionCard {
                width: parent.width
                model: vm
            }
        }
        Appear {
            Layout.fillWidth: true
            delay: vm.delays.profile
            AccountProfileCard {
                width: parent.width
                model: vm
            }
        }
    }

    // Everything after the profile, in order.
    component TrailCards: ColumnLayout {
        spacing: MSizes.space2xl
        Slot {
            objectName: "acctTelegramSlot"
            delay: vm.delays.telegram
            card: root.telegramCard
        }
        Slot {
            objectName: "acctConnectionSlot"
            delay: vm.delays.connection
            card: root.connectionCard
        }
        Slot {
            objectName: "acctReferralSlot"
            delay: vm.delays.referral
            // Only once the invite figures have come.
            card: extrasModel.referralShown ? root.referralCard : null
        }
        Appear {
            Layout.fillWidth: true
            delay: vm.delays.sessions
            AccountSessionsCard {
                width: parent.width
                model: vm
            }
        }
        Appear {
            Layout.fillWidth: true
            delay: vm.delays.devices
            AccountDevicesCard {
                width: parent.width
                model: vm
            }
        }
        Slot {
            objectName: "acctParentalSlot"
            delay: vm.delays.parental
            card: root.parentalCard
        }
        Appear {
            Layout.fillWidth: true
            visible: root.signInServices !== null
            delay: vm.delays.loginCode
            Loader {
                width: parent.width
                active: root.signInServices !== null
                sourceComponent: LoginCodeCard { services: root.signInServices }
            }
        }
        Slot {
            objectName: "acctThemeSlot"
            delay: vm.delays.theme
            card: root.themeCard
        }
        Slot {
            objectName: "acctSwitchesSlot"
            delay: vm.delays.switches
            card: root.switchesCard
        }
        Slot {
            objectName: "acctLanguageSlot"
            delay: vm.delays.language
            card: root.languageCard
        }
        Slot {
            objectName: "acctAboutSlot"
            delay: vm.delays.about
            card: root.aboutCard
        }
        Appear {
            Layout.fillWidth: true
            delay: vm.delays.logout
            MButton {
                objectName: "accountLogout"
                width: parent.width
                outlined: true
                label: Texts.t("acct.exitAction")
                onTapped: vm.logout()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The logo, the title and the account's name (or e-mail).
        Item {
            Layout.fillWidth: true
            implicitHeight: root.twoColumns ? 54 : 66
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: MSizes.space4xl
                anchors.rightMargin: MSizes.space4xl
                spacing: MSizes.spaceL
                MLogo {}
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        textFormat: Text.PlainText
                        text: Texts.t("acct.title")
                        font: MStyles.ui(MSizes.textLead, 700)
                        color: MColors.gold
                    }
                    Text {
                        objectName: "acctBarLine"
                        Layout.fillWidth: true
                        text: vm.barLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: MStyles.ui(MSizes.textMicro)
                        color: MColors.mint
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: MColors.alpha(MColors.gold, 0.15)
            }
        }

        Loader {
            objectName: "acctBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: {
                switch (vm.phase) {
                case AccountScreenModel.Loading: return spinnerBody
                case AccountScreenModel.Failed: return errorBody
                default: return root.twoColumns ? wideBody : tallBody
                }
            }
        }
    }

    Component {
        id: spinnerBody
        Item {
            BusyIndicator {
                objectName: "acctSpinner"
                anchors.centerIn: parent
                running: true
                palette.dark: MColors.gold
            }
        }
    }
    Component {
        id: errorBody
        Item {
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - MSizes.dialogEdgeRoom, MSizes.dialogMaxWidth)
                spacing: MSizes.space2xl
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: "⚠️"
                    font: MStyles.ui(34)
                }
                Text {
                    objectName: "acctErrorText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textButton, 600)
                    color: MColors.text
                }
                MButton {
                    objectName: "acctRetry"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 180
                    label: Texts.t("acct.retry")
                    onTapped: vm.refresh()
                }
            }
        }
    }
    Component {
        id: tallBody
        PullList {
            objectName: "acctList"
            refreshing: vm.refreshing
            onRefresh: vm.refresh()
            LeadCards { Layout.fillWidth: true }
            Item { implicitHeight: 14 }
            TrailCards { Layout.fillWidth: true }
        }
    }
    Component {
        id: wideBody
        RowLayout {
            spacing: 0
            PullList {
                objectName: "acctListLeft"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                sideMargin: 10
                refreshing: vm.refreshing
                onRefresh: vm.refresh()
                LeadCards { Layout.fillWidth: true }
            }
            PullList {
                objectName: "acctList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                sideMargin: 10
                refreshing: vm.refreshing
                onRefresh: vm.refresh()
                TrailCards { Layout.fillWidth: true }
            }
        }
    }

    // The questions the model asks: unlink a device, sign out elsewhere.
    AccountConfirmDialog {
        objectName: "acctConfirmDialog"
        source: vm
    }
    AccountEditDialog { edit: vm.edit }
    AccountEmailDialog { change: vm.emailEdit }
    // Unlinking Telegram and the invite code.
    AccountConfirmDialog { source: extrasModel }
    AccountEditDialog { edit: extrasModel.edit }
}
