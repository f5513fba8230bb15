import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The second tab: where the user is, then the exit points that fit, grouped by region; locked
// servers greyed. Pulling the list down asks the shell to reload.
Item {
    id: root
    property var servers: []
    property var current: ({})
    property var locked: []
    property bool isOrg: false
    // The shell's reload is running; the refresh ring shows until it ends.
    property bool refreshing: false

    signal select(var server)
    signal lockedTapped(var server)
    signal refresh()

    readonly property bool wide: serversModel.isWide(width, height)

    // The arrows move along the two segments and along the tiles; Tab enters each once.
    ArrowNav {
        id: segNav
        layout: ArrowNav.Horizontal
    }
    ArrowNav {
        id: tileNav
        layout: ArrowNav.Vertical
    }

    ServersModel {
        id: serversModel
        servers: root.servers
        locked: root.locked
        currentId: root.current.id ?? 0
        isOrg: root.isOrg
        lang: Texts.code
        Component.onCompleted: seg = initialSeg(root.current)
    }

    component Question: ColumnLayout {
        property real hintLineHeight: 1.5
        property int hintGap: 14
        spacing: 0
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Texts.t("servers.whereAreYou")
            font: MStyles.ui(MSizes.textBody, 700)
            color: MColors.text
            wrapMode: Text.WordWrap
        }
        Item { implicitHeight: 8 }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 40
            radius: MSizes.radiusCard
            color: MColors.bg2
            border.width: 1
            border.color: MColors.hairline
            RowLayout {
                anchors.fill: parent
                anchors.margins: 3
                spacing: 3
                Repeater {
                    model: ["servers.inRussia", "servers.abroad"]
                    delegate: MFocusTap {
                        id: segButton
                        required property string modelData
                        required property int index
                        readonly property bool selected: serversModel.seg === index
                        objectName: index === 0 ? "segInRussia" : "segAbroad"
                        arrows: segNav
                        onSelectedChanged: if (selected) segNav.preferred = segButton
                        Component.onCompleted: if (selected) segNav.preferred = segButton
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        onTapped: serversModel.seg = index
                        // One of two: read as a choice that is on or off.
                        Accessible.role: Accessible.RadioButton
                        Accessible.checked: selected
                        Accessible.name: Texts.t(modelData)
                        Rectangle {
                            anchors.fill: parent
                            radius: 9
                            color: segButton.selected ? MColors.gold : "transparent"
                            Behavior on color {
                                enabled: Motion.enabled
                                ColorAnimation { duration: 180 }
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            width: parent.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: Texts.t(segButton.modelData)
                            font: MStyles.ui(MSizes.textCaption, 600)
                            color: segButton.selected || MColors.isLight
                                   ? MColors.alpha(MColors.ink, segButton.selected ? 1 : 0.72)
                                   : MColors.mint
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: segButton.tapped()
                        }
                    }
                }
            }
        }
        Item { implicitHeight: parent.hintGap }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Texts.t(serversModel.seg === 0 ? "servers.hintNormal" : "servers.hintRu")
            font: MStyles.ui(MSizes.textCaption)
            color: MColors.mint
            wrapMode: Text.WordWrap
            lineHeight: parent.hintLineHeight
        }
    }

    component Tile: PressScale {
        id: tile
        required property var row
        // A long subtitle wraps and the tile grows with it.
        implicitHeight: Math.max(64, tileContent.implicitHeight + 24)
        onTapped: row.locked ? root.lockedTapped(row.server) : root.select(row.server)
        objectName: "serverTile_" + row.server.id
        arrows: tileNav
        readonly property bool chosen: row.selected && !row.locked
        onChosenChanged: if (chosen) tileNav.preferred = tile
        Component.onCompleted: if (chosen) tileNav.preferred = tile
        // The servers are one choice; a locked one says so after its name.
        Accessible.role: Accessible.RadioButton
        Accessible.checked: row.selected
        Accessible.name: row.title
        Accessible.description: (row.locked ? Texts.t("reader.locked") + ". " : "") + row.subtitle
        Appear {
            anchors.fill: parent
            delay: Math.min(tile.row.index, 8) * 45
            Rectangle {
                width: parent.width
                height: tile.height
                radius: MSizes.radiusCard
                color: tile.row.locked ? MColors.alpha(MColors.card, 0.55)
                                       : (tile.row.selected ? MColors.card2 : MColors.card)
                border.width: 1
                border.color: tile.row.selected ? MColors.gold : MColors.hairline
                Behavior on color {
                    enabled: Motion.enabled
                    ColorAnimation { duration: 200; easing.type: Easing.OutQuad }
                }
                Behavior on border.color {
                    enabled: Motion.enabled
                    ColorAnimation { duration: 200; easing.type: Easing.OutQuad }
                }
                RowLayout {
                    id: tileContent
                    anchors.fill: parent
                    anchors.leftMargin: MSizes.space2xl
                    anchors.rightMargin: MSizes.space2xl
                    spacing: MSizes.spaceXl
                    MFlagDisc {
                        code: tile.row.flag
                        opacity: tile.row.locked ? 0.45 : 1
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: MSizes.space2xs
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: tile.row.title
                            elide: Text.ElideRight
                            font: MStyles.ui(MSizes.textButton, 500)
                            color: tile.row.locked ? MColors.mint : MColors.text
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: tile.row.subtitle
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textCaption)
                            color: tile.row.locked ? MColors.alpha(MColors.mint, 0.8) : MColors.mint
                        }
                    }
                    MIcon {
                        visible: tile.row.locked
                        name: "lock"
                        color: MColors.mint
                        size: 18
                    }
                    MIcon {
                        visible: !tile.row.locked
                        name: "check"
                        color: MColors.gold
                        size: 19
                        scale: tile.row.selected ? 1 : 0
                        Behavior on scale {
                            enabled: Motion.enabled
                            NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
                        }
                    }
                }
            }
        }
    }

    component Sections: ColumnLayout {
        spacing: 0
        Repeater {
            model: serversModel.rows
            delegate: Loader {
                id: rowLoader
                required property var modelData
                Layout.fillWidth: true
                sourceComponent: {
                    switch (modelData.kind) {
                    case "heading": return headingRow
                    case "note": return noteRow
                    case "gap": return gapRow
                    default: return tileRow
                    }
                }
                Component {
                    id: headingRow
                    Text {
                        textFormat: Text.PlainText
                        text: rowLoader.modelData.text.toUpperCase()
                        font.family: MStyles.ui(MSizes.textMicro, 600).family
                        font.pixelSize: 11
                        font.weight: 600
                        font.letterSpacing: 0.6
                        color: MColors.gold
                        bottomPadding: MSizes.spaceM
                    }
                }
                Component {
                    id: noteRow
                    Text {
                        textFormat: Text.PlainText
                        text: rowLoader.modelData.text
                        font: MStyles.ui(MSizes.textCaption)
                        color: MColors.mint
                        wrapMode: Text.WordWrap
                        bottomPadding: MSizes.spaceM
                    }
                }
                Component {
                    id: gapRow
                    Item { implicitHeight: rowLoader.modelData.size }
                }
                Component {
                    id: tileRow
                    Item {
                        // The tile and the 8 pixels below it.
                        implicitHeight: tileItem.implicitHeight + 8
                        Tile {
                            id: tileItem
                            width: parent.width
                            height: implicitHeight
                            row: rowLoader.modelData
                        }
                    }
                }
            }
        }
    }

    component TitleBar: Item {
        property bool compact: false
        implicitHeight: compact ? 54 : 66
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: MSizes.space4xl
            anchors.rightMargin: MSizes.space4xl
            spacing: MSizes.spaceL
            MLogo {}
            ColumnLayout {
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    text: Texts.t("servers.title")
                    font: MStyles.ui(MSizes.textLead, 700)
                    color: MColors.gold
                }
                Text {
                    textFormat: Text.PlainText
                    text: Texts.t("servers.subtitle")
                    font: MStyles.ui(MSizes.textMicro)
                    color: MColors.mint
                }
            }
            Item { Layout.fillWidth: true }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            // Gold at 15 % in both palettes.
            color: MColors.alpha(MColors.gold, 0.15)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TitleBar {
            Layout.fillWidth: true
            compact: root.wide
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.wide ? wideBody : tallBody
        }
    }

    Component {
        id: tallBody
        PullList {
            id: tallList
            objectName: "serversList"
            refreshing: root.refreshing
            onRefresh: root.refresh()
            Component.onCompleted: tileNav.view = tallList
            Question { Layout.fillWidth: true; hintGap: 14 }
            Item { implicitHeight: 12 }
            Sections { Layout.fillWidth: true }
        }
    }
    Component {
        id: wideBody
        RowLayout {
            spacing: 0
            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 4
                contentHeight: panel.implicitHeight + 40
                clip: true
                Rectangle {
                    id: panel
                    x: 20
                    y: 20
                    width: parent.width - 24
                    implicitHeight: question.implicitHeight + 32
                    radius: MSizes.radiusCard
                    color: MColors.alpha(MColors.card, 0.88)
                    border.width: 1
                    border.color: MColors.alpha(MColors.gold, 0.16)
                    Question {
                        id: question
                        x: 16
                        y: 16
                        width: parent.width - 32
                        hintGap: 10
                        hintLineHeight: 1.35
                    }
                }
            }
            PullList {
                id: wideList
                objectName: "serversList"
                refreshing: root.refreshing
                onRefresh: root.refresh()
                Component.onCompleted: tileNav.view = wideList
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 6
                Sections { Layout.fillWidth: true }
            }
        }
    }
}
