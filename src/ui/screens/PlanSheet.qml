import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The plan sheet: rises from the bottom on the card colour with its top corners rounded; the title,
// the hint, then one tile per plan. A tile closes the sheet and hands over its plan code.
Popup {
    id: sheet
    // The shell's plan tiles, in the order shown.
    property list<planTile> plans
    signal chosen(string plan)

    // Only an open sheet follows the window (see contentItem).
    width: visible && parent ? Math.min(parent.width, 560) : 420
    // Bound, so that the content made at opening sets it at once, not at the next polish.
    height: implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true
    // Escape reaches a popup only while it holds the focus.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: MSizes.space4xl
    topPadding: MSizes.space5xl
    bottomPadding: 28

    // The window behind darkens in both palettes (the style's own shade greys a dark window).
    Overlay.modal: Rectangle {
        color: MColors.alpha(MColors.ink, 0.6)
    }

    enter: Transition {
        enabled: Motion.enabled
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }

    background: Item {
        clip: true
        // Only the top corners are rounded: the lower ones lie below the sheet's edge.
        Rectangle {
            width: parent.width
            height: parent.height + 20
            radius: 20
            color: MColors.card
            border.width: 1
            border.color: MColors.hairline
        }
    }

    // The content lives only while the sheet is open. A closed popup lies outside the window, where
    // nothing polishes a layout: when a new plan list replaced the tiles, the layout kept the deleted
    // ones and laid them out at the next resize or opening (a crash in Qt 6.4).
    contentItem: Loader {
        active: sheet.visible
        sourceComponent: sheetContent
    }
    Component {
        id: sheetContent
        ColumnLayout {
            spacing: 0
            // The tiles are a list to the arrow keys; the keys start on the first.
            ArrowNav {
                id: planNav
                layout: ArrowNav.Vertical
            }
            Component.onCompleted: Qt.callLater(() => { if (planNav.current) planNav.current.forceActiveFocus(Qt.TabFocusReason) })
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Texts.t("acct.choosePlan")
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textHeading, 700)
                color: MColors.text
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: MSizes.spaceS
                Layout.bottomMargin: MSizes.space3xl
                text: Texts.t("acct.choosePlanHint")
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textSmall)
                lineHeight: 1.4
                color: MColors.mint
            }
            Repeater {
                model: sheet.plans
                delegate: PressScale {
                    id: tile
                    required property planTile modelData
                    required property int index
                    objectName: "planTile_" + tile.modelData.plan
                    arrows: planNav
                    Layout.fillWidth: true
                    Layout.topMargin: tile.index > 0 ? 10 : 0
                    implicitWidth: tileRow.implicitWidth + 32
                    implicitHeight: tileRow.implicitHeight + 28
                    onTapped: {
                        sheet.close()
                        sheet.chosen(tile.modelData.plan)
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: tile.modelData.name + ", " + tile.modelData.dev + ", " + tile.modelData.from
                    Rectangle {
                        anchors.fill: parent
                        radius: MSizes.radiusCard
                        color: MColors.card2
                        border.width: 1
                        border.color: MColors.alpha(MColors.gold, tile.modelData.strong ? 0.55 : 0.2)
                        RowLayout {
                            id: tileRow
                            anchors.fill: parent
                            anchors.leftMargin: MSizes.space3xl
                            anchors.rightMargin: MSizes.space3xl
                            spacing: MSizes.spaceXl
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                RowLayout {
                                    spacing: MSizes.spaceM
                                    Text {
                                        textFormat: Text.PlainText
                                        text: tile.modelData.name
                                        font: MStyles.ui(MSizes.textButton, 600)
                                        color: MColors.text
                                    }
                                    Rectangle {
                                        objectName: "planBadge_" + tile.modelData.plan
                                        visible: tile.modelData.badge !== ""
                                        implicitWidth: badgeText.implicitWidth + 14
                                        implicitHeight: badgeText.implicitHeight + 4
                                        radius: height / 2
                                        color: "transparent"
                                        border.width: 1
                                        border.color: MColors.alpha(MColors.gold, 0.45)
                                        Text {
                                            textFormat: Text.PlainText
                                            id: badgeText
                                            anchors.centerIn: parent
                                            text: tile.modelData.badge
                                            font: MStyles.ui(MSizes.textMicro, 600)
                                            color: MColors.gold
                                        }
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: tile.modelData.dev
                                    elide: Text.ElideRight
                                    font: MStyles.ui(MSizes.textNote)
                                    color: MColors.mint
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: tile.modelData.from
                                font: MStyles.ui(MSizes.textBody, 600)
                                color: MColors.gold
                            }
                        }
                    }
                }
            }
        }
    }
}
