import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The first page without a session: two ways into the sign-in screen.
Page {
    id: page
    // A screen reader names the page by its title (the toolkit reads a page as a tab).
    title: Texts.t("app.name")
    Accessible.name: title
    objectName: "onboardingPage"

    signal start()
    signal haveAccount()

    OnboardingViewModel {
        id: vm
        onStartRequested: page.start()
        onHaveAccountRequested: page.haveAccount()
    }

    // The entrance, 0 → 1 over 900 ms, once per appearance; with motion off it is over at once.
    property real entranceProgress: Motion.enabled ? 0 : 1
    NumberAnimation on entranceProgress {
        from: 0
        to: 1
        duration: 900
        running: Motion.enabled
    }

    background: MQuietBackground {}

    component Rise: Translate {
        required property int piece
        y: (1 - vm.entrance(piece, page.entranceProgress)) * 18
    }

    // Centred in the window; scrolls only when the window is shorter than the column.
    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: holder.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: holder
            width: scroll.width
            height: Math.max(scroll.height, column.implicitHeight + 64)

            ColumnLayout {
                id: column
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 420)
                spacing: 0

                MSeedLogo {
                    Layout.alignment: Qt.AlignHCenter
                    size: 72
                    opacity: vm.entrance(0, page.entranceProgress)
                    transform: Rise { piece: 0 }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "onboardingTitle"
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Texts.t("onb.title")
                    font: MStyles.display(38)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.round(font.pixelSize * 1.1)
                    color: MColors.text
                    opacity: vm.entrance(1, page.entranceProgress)
                    transform: Rise { piece: 1 }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 300
                    Layout.fillWidth: true
                    Layout.topMargin: MSizes.space3xl
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Texts.t("onb.body")
                    font: MStyles.ui(MSizes.textButton)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.round(font.pixelSize * 1.5)
                    color: MColors.mint
                    opacity: vm.entrance(2, page.entranceProgress)
                    transform: Rise { piece: 2 }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 36
                    spacing: MSizes.spaceS
                    opacity: vm.entrance(3, page.entranceProgress)
                    transform: Rise { piece: 3 }

                    SignInCta {
                        Layout.fillWidth: true
                        buttonObjectName: "onboardingStart"
                        label: Texts.t("onb.start")
                        onClicked: vm.start()
                    }
                    SignInLink {
                        objectName: "onboardingHaveAccount"
                        size: 15
                        text: Texts.t("onb.haveAccount")
                        onClicked: vm.haveAccount()
                    }
                }
            }
        }
    }
}
