import QtQuick
import QtQuick.Layouts
import Mirvalo

// The optional update's banner: the new version with "Later" and "Update"; while it downloads, the
// percentage and a thin bar instead of the buttons. It takes no room while hidden.
Item {
    id: root
    // The MainShell, whose pending update the banner offers.
    property MainShell shell
    readonly property alias model: vm

    visible: vm.shown
    implicitHeight: visible ? box.implicitHeight + 12 : 0

    UpdateBannerModel {
        id: vm
        shell: root.shell
    }

    Rectangle {
        id: box
        objectName: "updateBanner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        width: Math.min(parent.width - MSizes.sideRoom, MSizes.columnMaxWidth)
        implicitHeight: column.implicitHeight + 20
        radius: MSizes.radiusPanel
        color: MColors.card
        border.width: 1
        border.color: MColors.alpha(MColors.gold, 0.45)
        clip: true

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: MSizes.spaceL
            anchors.leftMargin: MSizes.space2xl
            spacing: MSizes.spaceM
            RowLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: 32
                spacing: MSizes.spaceXl
                MIcon {
                    name: "systemUpdate"
                    color: MColors.gold
                    size: 24
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: MSizes.space2xs
                    Text {
                        textFormat: Text.PlainText
                        objectName: "updateBannerTitle"
                        Layout.fillWidth: true
                        text: vm.installing ? Texts.t("update.installing")
                              : vm.downloading ? Texts.t("update.downloading", { pct: vm.percent })
                              : Texts.t("update.banner", { version: vm.version })
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textSmall, 600)
                        color: MColors.text
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        objectName: "updateBannerSub"
                        visible: !vm.downloading
                        text: vm.installing ? Texts.t("update.winExit") : Texts.t("update.bannerSub")
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textMicro)
                        color: MColors.mint
                    }
                }
                BannerTextButton {
                    objectName: "updateLater"
                    visible: !vm.downloading && !vm.installing
                    label: Texts.t("update.later")
                    color: MColors.mint
                    onTapped: vm.onLater()
                }
                BannerTextButton {
                    objectName: "updateNow"
                    visible: !vm.downloading && !vm.installing
                    label: Texts.t("update.update")
                    strong: true
                    onTapped: vm.update()
                }
            }
            // The download's bar: sliding while nothing has arrived, then filling.
            Rectangle {
                objectName: "updateProgress"
                Layout.fillWidth: true
                Layout.bottomMargin: MSizes.space2xs
                visible: vm.downloading
                implicitHeight: 3
                radius: 2
                color: MColors.hairline
                clip: true
                Rectangle {
                    id: fill
                    height: parent.height
                    radius: 2
                    color: MColors.gold
                    width: vm.progress > 0 ? parent.width * vm.progress : parent.width * 0.3
                    x: 0
                    SequentialAnimation on x {
                        running: vm.downloading && vm.progress <= 0 && Motion.enabled
                        loops: Animation.Infinite
                        NumberAnimation {
                            from: -fill.width
                            to: fill.parent ? fill.parent.width : 0
                            duration: 1200
                        }
                    }
                }
            }
        }
    }
}
