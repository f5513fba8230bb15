import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The account screen's card that issues a one-time connection code for another device.
Frame {
    id: card
    objectName: "loginCodeCard"

    required property SignInServices services

    LoginCodeViewModel {
        id: vm
        services: card.services
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            text: Texts.t("acct.loginCode")
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 1.2
        }
        Label {
            visible: !vm.showing
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: Texts.t("acct.loginCodeNote")
        }
        Button {
            objectName: "loginCodeGet"
            visible: !vm.showing && !vm.busy
            text: Texts.t("acct.loginCodeGet")
            onClicked: vm.get()
        }
        BusyIndicator {
            visible: vm.busy
            running: visible
        }
        TextEdit {
            objectName: "loginCodeValue"
            visible: vm.showing
            readOnly: true
            selectByMouse: true
            text: vm.loginCode
            font.pixelSize: 34
            font.letterSpacing: 8
            color: palette.text
        }
        Label {
            objectName: "loginCodeLeft"
            visible: vm.showing
            text: vm.leftText
        }
        Label {
            visible: vm.showing
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: Texts.t("acct.loginCodeWarn")
        }
        Label {
            objectName: "loginCodeError"
            visible: vm.error !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: vm.error
        }
    }
}
