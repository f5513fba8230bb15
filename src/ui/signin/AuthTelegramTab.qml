import QtQuick
import QtQuick.Layouts
import Mirvalo

// The Telegram tab: one-tap sign-in through the bot, and its wait for the confirmation.
ColumnLayout {
    id: tab
    // The screen's AuthViewModel.
    required property AuthViewModel vm
    readonly property color telegramBlue: "#2AABEE"
    spacing: MSizes.spaceXl

    SignInBody { text: Texts.t("auth.tgIntro") }
    SignInCta {
        visible: !tab.vm.tgWaiting
        Layout.fillWidth: true
        Layout.topMargin: MSizes.spaceXs
        buttonObjectName: "authTelegramContinue"
        busy: tab.vm.busy
        fill: tab.telegramBlue
        icon: Component { TelegramLogo { size: 18 } }
        label: Texts.t("auth.tgContinue")
        onClicked: tab.vm.continueWithTelegram()
    }
    ColumnLayout {
        visible: tab.vm.tgWaiting
        Layout.fillWidth: true
        spacing: MSizes.spaceS
        SignInSpinner {
            Layout.alignment: Qt.AlignHCenter
            visible: tab.vm.tgWaiting
        }
        SignInBody {
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("auth.tgWaiting")
        }
        SignInLink {
            objectName: "authTelegramAgain"
            text: Texts.t("auth.tgOpenAgain")
            onClicked: tab.vm.openTelegramAgain()
        }
        MLinkCopy {
            objectName: "authTelegramCopy"
            Layout.fillWidth: true
            fallback: tab.vm.unopened
        }
        SignInLink {
            objectName: "authTelegramCancel"
            Layout.topMargin: -6
            tint: MColors.mint
            text: Texts.t("auth.cancel")
            onClicked: tab.vm.cancelTelegram()
        }
        SignInNote {
            objectName: "authTelegramFallback"
            horizontalAlignment: Text.AlignHCenter
            // After a link that could not open, this is the way on: said louder.
            color: tab.vm.linkFailed ? MColors.warn : MColors.mint
            text: Texts.t("auth.tgFallback")
        }
    }
}
