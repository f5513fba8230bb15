import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// Shown instead of the main shell while the account has no e-mail address.
Page {
    id: page
    // A screen reader names the page by its title (the toolkit reads a page as a tab).
    title: Texts.t("email.reqTitle")
    Accessible.name: title
    objectName: "emailRequiredPage"

    required property SignInServices services
    signal done()
    signal logout()

    EmailRequiredViewModel {
        id: vm
        services: page.services
        onDone: page.done()
        onLogoutRequested: page.logout()
    }

    background: MQuietBackground {}

    component Note: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        font: MStyles.ui(MSizes.textNote)
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.round(font.pixelSize * 1.45)
        color: MColors.mint
        wrapMode: Text.WordWrap
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - (scroll.availableWidth < 400 ? 32 : 48), 420)
            x: (scroll.availableWidth - width) / 2
            spacing: MSizes.spaceXl

            Item { Layout.preferredHeight: 32 }
            MLogo {
                Layout.alignment: Qt.AlignHCenter
                size: 52
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(22, 700)
                color: MColors.text
                text: Texts.t("email.reqTitle")
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.bottomMargin: MSizes.spaceM
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textBody)
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.round(font.pixelSize * 1.45)
                color: MColors.mint
                text: Texts.t("email.reqBody")
            }

            // Before a code is sent: the address.
            SignInField {
                objectName: "emailRequiredEmail"
                visible: !vm.sent
                focus: visible
                Layout.fillWidth: true
                hint: "name@example.com"
                label: "Email"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: vm.email
                onTextChanged: if (text !== vm.email) vm.email = text
                onAccepted: vm.send()
            }
            SignInCta {
                visible: !vm.sent
                Layout.fillWidth: true
                buttonObjectName: "emailRequiredSend"
                busy: vm.busy
                label: Texts.t("email.reqSend")
                onClicked: vm.send()
            }

            // After: the code.
            Text {
                textFormat: Text.PlainText
                visible: vm.sent
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textBody)
                color: MColors.text
                text: vm.sentTo
            }
            Text {
                textFormat: Text.PlainText
                objectName: "emailRequiredMerge"
                visible: vm.sent && vm.merge
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textSmall, 600)
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.round(font.pixelSize * 1.4)
                color: MColors.gold
                text: Texts.t("email.reqMerge")
            }
            SignInField {
                objectName: "emailRequiredCode"
                visible: vm.sent
                focus: visible
                Layout.fillWidth: true
                maximumLength: 6
                horizontalAlignment: Text.AlignHCenter
                // The spacing after the last digit would pull the centred code to the left.
                leftPadding: MSizes.space4xl
                rightPadding: MSizes.spaceXl
                font: {
                    const spaced = MStyles.mono(24, 600)
                    spaced.letterSpacing = 8
                    return spaced
                }
                hintFont: MStyles.ui(MSizes.textButton)
                inputMethodHints: Qt.ImhDigitsOnly
                hint: Texts.t("email.reqCode")
                text: vm.code
                onTextChanged: if (text !== vm.code) vm.code = text
                onAccepted: vm.confirm()
            }
            SignInCta {
                visible: vm.sent
                Layout.fillWidth: true
                buttonObjectName: "emailRequiredConfirm"
                busy: vm.busy
                label: Texts.t("email.reqConfirm")
                onClicked: vm.confirm()
            }
            SignInLink {
                objectName: "emailRequiredChange"
                visible: vm.sent
                enabled: !vm.busy
                Layout.topMargin: -6
                tint: MColors.mint
                text: Texts.t("email.reqChange")
                onClicked: vm.changeAddress()
            }

            Text {
                textFormat: Text.PlainText
                objectName: "emailRequiredError"
                visible: vm.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textLabel, 600)
                color: MColors.red
                text: vm.error
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: MSizes.spaceXl
                implicitHeight: 1
                color: MColors.hairline
            }
            Note {
                Layout.topMargin: MSizes.spaceXs
                text: Texts.t("email.reqElsewhere")
            }
            SignInLink {
                objectName: "emailRequiredCheck"
                enabled: !vm.busy
                text: Texts.t("email.reqCheck")
                onClicked: vm.check()
            }
            SignInLink {
                objectName: "emailRequiredLogout"
                enabled: !vm.busy
                Layout.topMargin: -6
                tint: MColors.mint
                text: Texts.t("email.reqLogout")
                onClicked: vm.logout()
            }
            Item { Layout.preferredHeight: 24 }
        }
    }
}
