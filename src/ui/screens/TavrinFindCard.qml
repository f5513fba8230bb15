import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// No Tavrin found here: the network search and an address typed by hand.
MCard {
    id: card
    required property TavrinScreenModel tavrin
    objectName: "tavrinFindCard"
    Layout.fillWidth: true
    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceL
        TavrinEyebrow {
            visible: !card.tavrin.hasDevices
            text: Texts.t("tavrin.haveOne")
        }
        TavrinNote { text: Texts.t("tavrin.notFoundNote") }
        ColumnLayout {
            visible: card.tavrin.searching
            Layout.fillWidth: true
            spacing: MSizes.spaceM
            RowLayout {
                Layout.fillWidth: true
                spacing: MSizes.spaceL
                TavrinSpinner { size: 16 }
                Text {
                    textFormat: Text.PlainText
                    objectName: "tavrinSearchText"
                    Layout.fillWidth: true
                    text: card.tavrin.searchText
                    elide: Text.ElideRight
                    font: MStyles.ui(MSizes.textSmall)
                    color: MColors.text
                }
                TavrinTextAction {
                    objectName: "tavrinCancelScan"
                    visible: card.tavrin.sweeping
                    label: Texts.t("acct.cancel")
                    tint: MColors.mint
                    onClicked: card.tavrin.cancelScan()
                }
            }
            ProgressBar {
                id: progress
                objectName: "tavrinProgress"
                Layout.fillWidth: true
                implicitHeight: 3
                from: 0
                to: 1
                value: card.tavrin.progress
                indeterminate: card.tavrin.progress <= 0
                background: Rectangle {
                    implicitHeight: 3
                    radius: 1.5
                    color: MColors.alpha(MColors.gold, 0.18)
                }
                contentItem: Item {
                    implicitHeight: 3
                    clip: true
                    Rectangle {
                        visible: !progress.indeterminate
                        width: progress.visualPosition * parent.width
                        height: parent.height
                        radius: 1.5
                        color: MColors.gold
                    }
                    Rectangle {
                        id: runner
                        visible: progress.indeterminate
                        width: parent.width * 0.3
                        height: parent.height
                        radius: 1.5
                        color: MColors.gold
                        x: Motion.enabled ? 0 : parent.width * 0.35
                        NumberAnimation on x {
                            running: progress.indeterminate && progress.visible && Motion.enabled
                            loops: Animation.Infinite
                            from: -runner.width
                            to: progress.width
                            duration: 1200
                        }
                    }
                }
            }
        }
        MButton {
            objectName: "tavrinFind"
            visible: !card.tavrin.searching
            Layout.fillWidth: true
            label: Texts.t("tavrin.findInNetwork")
            onTapped: card.tavrin.scan()
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.topMargin: MSizes.spaceXs
            text: Texts.t("tavrin.addrLabel")
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textCaption, 600)
            color: MColors.mint
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: MSizes.spaceM
            SignInField {
                id: addrField
                objectName: "tavrinAddr"
                Layout.fillWidth: true
                hint: card.tavrin.addrHint
                label: Texts.t("tavrin.addrLabel")
                font: MStyles.mono(MSizes.textSmall)
                topPadding: 11
                bottomPadding: 11
                enabled: !card.tavrin.searching
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                Component.onCompleted: text = card.tavrin.addr
                onTextChanged: card.tavrin.addr = text
                onAccepted: card.tavrin.checkManual()
            }
            TavrinIconAction {
                objectName: "tavrinCheckAddr"
                iconName: "arrow"
                tip: Texts.t("tavrin.checkAddr")
                tint: MColors.gold
                implicitWidth: 42
                implicitHeight: 42
                enabled: !card.tavrin.searching
                onClicked: card.tavrin.checkManual()
            }
        }
        Text {
            objectName: "tavrinFindError"
            visible: card.tavrin.findError !== ""
            Layout.fillWidth: true
            text: card.tavrin.findError
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall)
            color: MColors.warn
        }
    }
}
