import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// Shown instead of the main shell while the account has no e-mail address.
Page {
    id: page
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

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(parent.width - 48, 420)
            x: (parent.width - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 32 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.t("email.reqTitle")
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Texts.t("email.reqBody")
            }

            TextField {
                objectName: "emailRequiredEmail"
                visible: !vm.sent
                focus: visible
                Layout.fillWidth: true
                placeholderText: "name@example.com"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: vm.email
                onTextEdited: vm.email = text
                onAccepted: vm.send()
            }
            Button {
                objectName: "emailRequiredSend"
                visible: !vm.sent && !vm.busy
                Layout.fillWidth: true
                text: Texts.t("email.reqSend")
                onClicked: vm.send()
            }

            Label {
                visible: vm.sent
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: vm.sentTo
            }
            Label {
                objectName: "emailRequiredMerge"
                visible: vm.sent && vm.merge
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: Texts.t("email.reqMerge")
            }
            TextField {
                objectName: "emailRequiredCode"
                visible: vm.sent
                focus: visible
                Layout.fillWidth: true
                maximumLength: 6
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 24
                font.letterSpacing: 8
                inputMethodHints: Qt.ImhDigitsOnly
                placeholderText: Texts.t("email.reqCode")
                text: vm.code
                onTextEdited: vm.code = text
                onAccepted: vm.confirm()
            }
            Button {
                objectName: "emailRequiredConfirm"
                visible: vm.sent && !vm.busy
                Layout.fillWidth: true
                text: Texts.t("email.reqConfirm")
                onClicked: vm.confirm()
            }
            Button {
                objectName: "emailRequiredChange"
                visible: vm.sent
                enabled: !vm.busy
                flat: true
                Layout.alignment: Qt.AlignHCenter
                text: Texts.t("email.reqChange")
                onClicked: vm.changeAddress()
            }
            BusyIndicator {
                visible: vm.busy
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }

            Label {
                objectName: "emailRequiredError"
                visible: vm.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: vm.error
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                text: Texts.t("email.reqElsewhere")
            }
            Button {
                objectName: "emailRequiredCheck"
                enabled: !vm.busy
                flat: true
                Layout.alignment: Qt.AlignHCenter
                text: Texts.t("email.reqCheck")
                onClicked: vm.check()
            }
            Button {
                objectName: "emailRequiredLogout"
                enabled: !vm.busy
                flat: true
                Layout.alignment: Qt.AlignHCenter
                text: Texts.t("email.reqLogout")
                onClicked: vm.logout()
            }
        }
    }
}
