import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The first tab: the header, the connection ring with its status sentence and speed chip, and the
// cards. It holds no state: the shell passes the tunnel's live values and listens to the signals.
Item {
    id: root
    property var server: ({})
    // VpnStatus and TunnelHealth by position.
    property int status: 0
    property int health: 0
    property int pingMs: 0
    property real downMbps: 0
    property real upMbps: 0
    property string error
    property bool allVpn: false
    // The parent's schedule keeps the internet closed now (the banner above says until when).
    property bool parentalClosed: false
    property string badge
    property bool badgeActive: true
    // The diagnostic journal (DiagLog) for the send card; null hides the card.
    property QtObject diag: null
    // Whether the still parts are drawn from textures of their own (see MainShellView).
    property bool stillLayers: false
    // The connection details sheet's services; null leaves the status a plain sentence.
    property ConnectionServices connection: null

    signal toggle()
    signal reconnect()
    signal openServers()
    signal openSupport()
    signal openRouting()
    signal badgeTapped()
    // A result line for the shell's message bar.
    signal notice(string text)

    readonly property bool wide: homeModel.isWide(width, height)

    // Opens the connection details; the keys come back to `from` (the status) when it closes.
    function openDetails(from) {
        if (!root.connection)
            return
        detailsSheet.opener = from ? from : null
        detailsSheet.open()
    }

    function roleColor(role) {
        switch (role) {
        case "red": return MColors.red
        case "warn": return MColors.warn
        case "green": return MColors.green
        case "gold": return MColors.gold
        default: return MColors.mint
        }
    }

    HomeModel {
        id: homeModel
        server: root.server
        status: root.status
        health: root.health
        pingMs: root.pingMs
        downMbps: root.downMbps
        upMbps: root.upMbps
        error: root.error
        allVpn: root.allVpn
        parentalClosed: root.parentalClosed
        lang: Texts.code
    }

    // One sender for both layouts, so a send outlives a switch between them.
    DiagSendModel {
        id: diagSend
        log: root.diag
        onFinished: (ok, message) => root.notice(message)
    }

    component ControlBlock: ColumnLayout {
        property real ringSize: 220
        spacing: 0
        MRingControl {
            objectName: "homeRing"
            Layout.alignment: Qt.AlignHCenter
            size: parent.ringSize
            status: root.status
            health: root.health
            covered: detailsSheet.opened
            onTapped: root.toggle()
        }
        Item { implicitHeight: 22 }
        // Still while the ring turns: one texture, instead of a draw for each text and outline. A
        // tap, Enter or Space on it opens the connection details.
        MFocusTap {
            id: statusTap
            objectName: "homeStatusTap"
            Layout.fillWidth: true
            implicitHeight: statusColumn.implicitHeight
            enabled: root.connection !== null
            focusRadius: MSizes.radiusCard
            Accessible.name: homeModel.statusText
            Accessible.description: Texts.t("details.open")
            onTapped: root.openDetails(statusTap)
            layer.enabled: root.stillLayers
            layer.mipmap: true
            MouseArea {
                anchors.fill: parent
                enabled: statusTap.enabled
                cursorShape: Qt.PointingHandCursor
                onClicked: statusTap.tapped()
            }
            Column {
                id: statusColumn
                width: parent.width
                Text {
                    textFormat: Text.PlainText
                    id: statusText
                    objectName: "homeStatus"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: homeModel.statusText
                    color: root.roleColor(homeModel.statusRole)
                    font: MStyles.ui(MSizes.textButton)
                    lineHeight: 1.4
                    Behavior on text {
                        enabled: Motion.enabled
                        SequentialAnimation {
                            NumberAnimation { target: statusText; property: "opacity"; to: 0; duration: 130 }
                            PropertyAction {}
                            NumberAnimation { target: statusText; property: "opacity"; to: 1; duration: 130 }
                        }
                    }
                }
                Item {
                    visible: homeModel.chipVisible
                    width: 1
                    height: 14
                }
                Rectangle {
                    objectName: "homeChip"
                    visible: homeModel.chipVisible
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: chipText.implicitWidth + 24
                    height: chipText.implicitHeight + 12
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: MColors.hairline
                    Text {
                        textFormat: Text.PlainText
                        id: chipText
                        anchors.centerIn: parent
                        text: homeModel.chipText
                        font: MStyles.mono(MSizes.textCaption)
                        color: MColors.green
                    }
                }
            }
        }
    }

    component Notice: Rectangle {
        id: notice
        property string icon
        property string text
        property real borderOpacity: 0.45
        default property alias extra: extraColumn.data
        Layout.fillWidth: true
        implicitHeight: noticeColumn.implicitHeight + 28
        radius: MSizes.radiusCard
        color: "transparent"
        border.width: 1
        border.color: MColors.alpha(MColors.warn, borderOpacity)
        ColumnLayout {
            id: noticeColumn
            anchors.fill: parent
            anchors.margins: MSizes.space2xl
            spacing: MSizes.spaceXl
            RowLayout {
                spacing: MSizes.spaceL
                MIcon {
                    Layout.alignment: Qt.AlignTop
                    name: notice.icon
                    color: MColors.warn
                    size: 18
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: notice.text
                    wrapMode: Text.WordWrap
                    color: MColors.mint
                    font: MStyles.ui(MSizes.textNote)
                    lineHeight: 1.5
                }
            }
            ColumnLayout {
                id: extraColumn
                Layout.fillWidth: true
                visible: children.length > 0
            }
        }
    }

    component Cards: ColumnLayout {
        spacing: MSizes.spaceXl
        // One texture: the ring above or beside them redraws the window on every frame of its loop.
        layer.enabled: root.stillLayers
        layer.mipmap: true
        Notice {
            objectName: "homeNoTraffic"
            visible: homeModel.noTrafficCard
            icon: "warning"
            text: Texts.t("home.noTrafficHint")
            borderOpacity: 0.55
            RowLayout {
                Layout.fillWidth: true
                spacing: MSizes.spaceL
                MButton {
                    objectName: "homeChangeCountry"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    outlined: true
                    label: Texts.t("home.changeCountry")
                    onTapped: root.openServers()
                }
                MButton {
                    objectName: "homeReconnect"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    outlined: true
                    label: Texts.t("home.reconnect")
                    onTapped: root.reconnect()
                }
            }
        }
        Notice {
            objectName: "homeRuWarning"
            visible: homeModel.ruWarning
            icon: "info"
            text: Texts.t("home.ruWarning")
        }
        MCard {
            objectName: "homeExitCountry"
            Layout.fillWidth: true
            tappable: true
            onTapped: root.openServers()
            Accessible.name: Texts.t("home.exitCountry") + ": " + homeModel.countryName
            Item {
                width: parent.width
                implicitHeight: Math.max(38, countryColumn.implicitHeight)
                MFlagDisc {
                    id: countryDisc
                    anchors.verticalCenter: parent.verticalCenter
                    code: homeModel.flagCode
                }
                Column {
                    id: countryColumn
                    anchors.left: countryDisc.right
                    anchors.leftMargin: MSizes.spaceXl
                    anchors.right: chevron.left
                    anchors.rightMargin: MSizes.spaceM
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: MSizes.space2xs
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: homeModel.countryName
                        font: MStyles.ui(MSizes.textButton, 500)
                        color: MColors.text
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: Texts.t("home.exitCountry")
                        font: MStyles.ui(MSizes.textSmall)
                        color: MColors.mint
                    }
                }
                MIcon {
                    id: chevron
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron"
                    color: MColors.mint
                    size: 20
                }
            }
        }
        MCard {
            objectName: "homeRouting"
            Layout.fillWidth: true
            tappable: true
            onTapped: root.openRouting()
            Accessible.name: Texts.t("home.routing")
            Accessible.description: Texts.t("home.configure")
            ColumnLayout {
                width: parent.width
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Texts.t("home.routing")
                        font: MStyles.ui(MSizes.textButton, 600)
                        color: MColors.text
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Texts.t("home.configure")
                        font: MStyles.ui(MSizes.textSmall, 600)
                        color: MColors.gold
                    }
                }
                Item { implicitHeight: 12 }
                Repeater {
                    model: homeModel.routeRows
                    delegate: ColumnLayout {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Rectangle {
                            visible: index > 0
                            Layout.fillWidth: true
                            Layout.topMargin: 9
                            Layout.bottomMargin: MSizes.spaceM
                            implicitHeight: 1
                            color: MColors.hairline
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: modelData.label
                                font: MStyles.ui(MSizes.textSmall)
                                color: MColors.mint
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: modelData.value
                                font: MStyles.ui(MSizes.textSmall, 600)
                                color: root.roleColor(modelData.role)
                            }
                        }
                    }
                }
            }
        }
        DiagSendCard {
            objectName: "homeDiagSend"
            Layout.fillWidth: true
            sender: diagSend
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: root.wide ? 54 : 64
            // One texture, as the status lines and the cards.
            layer.enabled: root.stillLayers
            layer.mipmap: true
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: MSizes.space4xl
                anchors.rightMargin: MSizes.space4xl
                spacing: 0
                Item {
                    implicitWidth: 22
                    implicitHeight: 29
                    MLogo { anchors.centerIn: parent; size: 22 }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.leftMargin: MSizes.spaceL
                    text: Texts.t("app.name")
                    font: MStyles.display(21)
                    color: MColors.text
                }
                PressScale {
                    objectName: "homeBadge"
                    visible: root.badge !== ""
                    Layout.leftMargin: MSizes.spaceL
                    enabled: root.badgeActive
                    implicitWidth: badgeText.implicitWidth + 20
                    implicitHeight: badgeText.implicitHeight + 8
                    onTapped: root.badgeTapped()
                    Accessible.name: root.badge
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: MColors.alpha(MColors.gold, 0.45)
                        Text {
                            textFormat: Text.PlainText
                            id: badgeText
                            anchors.centerIn: parent
                            text: root.badge
                            font: MStyles.ui(MSizes.textCaption, 600)
                            color: MColors.gold
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                PressScale {
                    objectName: "homeSupport"
                    implicitWidth: 34
                    implicitHeight: 34
                    onTapped: root.openSupport()
                    Accessible.name: Texts.t("support.title")
                    Rectangle {
                        anchors.fill: parent
                        radius: MSizes.radiusField
                        color: "transparent"
                        border.width: 1
                        border.color: MColors.hairline
                        MIcon { anchors.centerIn: parent; name: "chat"; color: MColors.gold; size: 18 }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: MColors.hairline
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.wide ? wideBody : tallBody
        }
    }

    ConnectionDetailsSheet {
        id: detailsSheet
        objectName: "detailsSheet"
        parent: Overlay.overlay
        services: root.connection
        server: root.server
        mipmap: root.stillLayers
        onNotice: (text) => root.notice(text)
    }

    Component {
        id: tallBody
        Flickable {
            contentHeight: tallColumn.implicitHeight + 56
            clip: true
            ColumnLayout {
                id: tallColumn
                x: 20
                y: 28
                width: parent.width - 40
                spacing: 0
                ControlBlock { Layout.fillWidth: true; ringSize: 220 }
                Item { implicitHeight: 40 }
                Cards { Layout.fillWidth: true }
            }
        }
    }
    Component {
        id: wideBody
        RowLayout {
            id: wideRow
            spacing: 0
            Flickable {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.preferredWidth: 5
                contentHeight: Math.max(height, leftBlock.implicitHeight + 40)
                clip: true
                ControlBlock {
                    id: leftBlock
                    width: parent.width - 40
                    x: 20
                    y: Math.max(20, (parent.height - implicitHeight) / 2)
                    ringSize: homeModel.wideRingSize(wideRow.height)
                }
            }
            Flickable {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.preferredWidth: 6
                contentHeight: rightCards.implicitHeight + 48
                clip: true
                Cards {
                    id: rightCards
                    x: 4
                    y: 24
                    width: parent.width - 28
                }
            }
        }
    }
}
