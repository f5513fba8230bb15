import QtQuick
import QtQuick.Layouts
import Mirvalo

// The banner of a controlled device while its schedule keeps the internet closed: the family sign,
// the title and when access opens. It takes no room while hidden.
Item {
    id: root
    // The MainShell, whose parental controller the banner follows.
    property MainShell shell
    readonly property alias model: vm

    visible: vm.shown
    implicitHeight: visible ? box.implicitHeight + 12 : 0

    ParentalBannerModel {
        id: vm
        shell: root.shell
        lang: Texts.code
    }

    Rectangle {
        id: box
        objectName: "parentalBanner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        width: Math.min(parent.width - MSizes.sideRoom, MSizes.columnMaxWidth)
        implicitHeight: row.implicitHeight + 24
        radius: MSizes.radiusPanel
        color: MColors.card
        border.width: 1
        border.color: MColors.alpha(MColors.gold, 0.45)
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: MSizes.spaceXl
            anchors.leftMargin: MSizes.space2xl
            spacing: MSizes.spaceXl
            MIcon {
                name: "family"
                color: MColors.gold
                size: 24
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: MSizes.space2xs
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Texts.t("pc.bannerTitle")
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textSmall, 600)
                    color: MColors.text
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "parentalBannerLine"
                    Layout.fillWidth: true
                    text: vm.line
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textMicro)
                    color: MColors.mint
                }
            }
        }
    }
}
