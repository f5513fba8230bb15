import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The first page without a session: two ways into the sign-in screen.
Page {
    id: page
    objectName: "onboardingPage"

    signal start()
    signal haveAccount()

    OnboardingViewModel {
        id: vm
        onStartRequested: page.start()
        onHaveAccountRequested: page.haveAccount()
    }

    // The entrance, 0 → 1 over 900 ms, once per appearance.
    property real entranceProgress: 0
    NumberAnimation on entranceProgress { from: 0; to: 1; duration: 900; running: true }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 420)
        spacing: 16

        Label {
            objectName: "onboardingTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("onb.title")
            font.pixelSize: 38
            lineHeight: 1.1
            wrapMode: Text.WordWrap
            opacity: vm.entrance(1, page.entranceProgress)
            transform: Translate { y: (1 - opacity) * 18 }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 300
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("onb.body")
            font.family: "Manrope"
            font.pixelSize: 15
            lineHeight: 1.5
            wrapMode: Text.WordWrap
            opacity: vm.entrance(2, page.entranceProgress)
            transform: Translate { y: (1 - opacity) * 18 }
        }
        Button {
            objectName: "onboardingStart"
            Layout.fillWidth: true
            text: Texts.t("onb.start")
            opacity: vm.entrance(3, page.entranceProgress)
            transform: Translate { y: (1 - opacity) * 18 }
            onClicked: vm.start()
        }
        Button {
            objectName: "onboardingHaveAccount"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: Texts.t("onb.haveAccount")
            font.family: "Manrope"
            font.weight: Font.DemiBold
            opacity: vm.entrance(3, page.entranceProgress)
            transform: Translate { y: (1 - opacity) * 18 }
            onClicked: vm.haveAccount()
        }
    }
}
