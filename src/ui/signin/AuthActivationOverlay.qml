import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The activation overlay: the page dimmed away, and a card that asks for the confirmation in the
// Telegram bot. The card scrolls with the overlay when the window is too short for it.
Item {
    id: overlay
    // The screen's AuthViewModel.
    required property AuthViewModel vm
    readonly property color telegramBlue: "#2AABEE"

    // The form behind fades out of sight, buttons included, in both palettes: the dark one's ink is
    // its background colour, so it needs more of it.
    Rectangle {
        objectName: "activationShade"
        anchors.fill: parent
        color: MColors.alpha(MColors.ink, MColors.isLight ? 0.86 : 0.94)
    }
    // The page underneath takes no input while the overlay shows.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    Flickable {
        id: flick
        objectName: "activationScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: card.height + 2 * margin
        readonly property real margin: 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        MCard {
            id: card
            // The card takes no tap of its own; its controls do.
            activeFocusOnTab: false
            width: Math.min(flick.width - 2 * flick.margin, 380)
            x: (flick.width - width) / 2
            y: Math.max(flick.margin, (flick.height - height) / 2)
            height: activation.implicitHeight + 32

            ColumnLayout {
                id: activation
                width: card.width - 32
                spacing: MSizes.spaceXl

                MLogo {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: MSizes.spaceXs
                    size: 44
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: MStyles.display(26)
                    lineHeight: 1.05
                    color: MColors.text
                    text: Texts.t("auth.activateTitle")
                }
                SignInBody {
                    text: overlay.vm.resumeActivation ? Texts.t("auth.activateResume") : Texts.t("auth.activateBody")
                }
                Repeater {
                    model: ["auth.activateStep1", "auth.activateStep2", "auth.activateStep3"]
                    delegate: RowLayout {
                        required property int index
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: MSizes.spaceL
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 22
                            implicitHeight: 22
                            radius: 11
                            color: MColors.gold
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: String(index + 1)
                                font: MStyles.ui(MSizes.textCaption, 700)
                                color: MColors.ink
                            }
                        }
                        SignInBody {
                            Layout.alignment: Qt.AlignVCenter
                            font: MStyles.ui(MSizes.textLabel)
                            text: Texts.t(modelData)
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "activationTunnelNote"
                    visible: overlay.vm.tunnelNote !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textSmall, 600)
                    color: MColors.gold
                    text: overlay.vm.tunnelNote
                }
                SignInCta {
                    Layout.fillWidth: true
                    Layout.topMargin: MSizes.spaceXs
                    buttonObjectName: "activationOpenBot"
                    fill: overlay.telegramBlue
                    icon: Component { TelegramLogo { size: 18 } }
                    label: Texts.t("auth.activateCta")
                    onClicked: overlay.vm.openActivationBot()
                }
                MLinkCopy {
                    objectName: "activationBotCopy"
                    Layout.fillWidth: true
                    fallback: overlay.vm.unopened
                }
                SignInNote { text: Texts.t("auth.activateHelp") }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: MSizes.spaceL
                    SignInSpinner {
                        size: 20
                        visible: overlay.vm.activating
                    }
                    SignInNote {
                        color: MColors.text
                        text: Texts.t("auth.activateWaiting")
                    }
                }
                SignInLink {
                    objectName: "activationCheck"
                    enabled: !overlay.vm.busy
                    text: Texts.t("auth.activateCheck")
                    onClicked: overlay.vm.checkActivation()
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "activationError"
                    visible: overlay.vm.error !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textLabel, 600)
                    color: MColors.red
                    text: overlay.vm.error
                }
                SignInLink {
                    objectName: "activationCancel"
                    Layout.topMargin: -8
                    tint: MColors.mint
                    text: Texts.t("auth.cancel")
                    onClicked: overlay.vm.cancelActivation()
                }
            }
        }
    }
}
