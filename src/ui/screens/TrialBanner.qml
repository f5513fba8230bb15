import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The trial's banner from three days before its end until two weeks after: when it ends, until
// when access runs, "Renew" and a cross that hides it until the next sign-in.
Item {
    id: root
    // The MainShell: its account, renewal and the flag the cross sets.
    property MainShell shell
    readonly property alias model: vm

    visible: vm.shown
    implicitHeight: visible ? box.implicitHeight + 12 : 0

    TrialBannerModel {
        id: vm
        shell: root.shell
        lang: Texts.code
    }

    Rectangle {
        id: box
        objectName: "trialBanner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        width: Math.min(parent.width - MSizes.sideRoom, MSizes.columnMaxWidth)
        implicitHeight: row.implicitHeight + 20
        radius: MSizes.radiusPanel
        color: MColors.card
        border.width: 1
        border.color: MColors.alpha(MColors.gold, 0.45)
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: MSizes.spaceL
            anchors.leftMargin: MSizes.space2xl
            anchors.rightMargin: MSizes.spaceS
            spacing: MSizes.spaceM
            MIcon {
                name: "hourglass"
                color: MColors.gold
                size: 24
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: MSizes.space2xs
                Text {
                    textFormat: Text.PlainText
                    objectName: "trialBannerTitle"
                    Layout.fillWidth: true
                    text: vm.title
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textSmall, 600)
                    color: MColors.text
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: vm.subtitle
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textMicro)
                    color: MColors.mint
                }
            }
            BannerTextButton {
                objectName: "trialRenew"
                label: Texts.t("trial.renew")
                strong: true
                onTapped: vm.onRenew()
            }
            MFocusTap {
                id: closeButton
                objectName: "trialClose"
                implicitWidth: 32
                implicitHeight: 32
                Accessible.role: Accessible.Button
                Accessible.name: Texts.t("update.later")
                Accessible.onPressAction: vm.onClose()
                onTapped: vm.onClose()
                MIcon {
                    anchors.centerIn: parent
                    name: "close"
                    color: MColors.mint
                    size: 16
                }
                MouseArea {
                    id: closeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: vm.onClose()
                }
                ToolTip.visible: closeMouse.containsMouse
                ToolTip.text: Texts.t("update.later")
            }
        }
    }
}
