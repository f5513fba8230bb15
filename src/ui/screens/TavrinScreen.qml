import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The household tab: the account's Tavrins, the Tavrin on this network and, without one, the
// device presented. TavrinScreenModel decides; this view shows it, forwards taps and opens the
// dialogs the model asks for.
Item {
    id: root
    property HouseholdServices services
    // A short notice for the shell's message bar.
    signal notice(string text)

    readonly property alias model: tavrin
    readonly property bool wide: width > height * 1.15

    TavrinScreenModel {
        id: tavrin
        objectName: "tavrinModel"
        services: root.services
        lang: Texts.code
        onNotice: (text) => root.notice(text)
        onDeleteRequested: (id, title, body) => {
            deleteDialog.deviceId = id
            deleteDialog.title = title
            deleteDialog.text = body
            deleteDialog.open()
        }
    }

    // The dialogs follow the model's requests.
    readonly property bool pairingWanted: tavrin.pairingOpen
    onPairingWantedChanged: pairingWanted ? pairingDialog.open() : pairingDialog.close()
    readonly property bool renameWanted: tavrin.renameOpen
    onRenameWantedChanged: renameWanted ? renameDialog.open() : renameDialog.close()

    // A line of text from a device or the service: plain, one line, cut with an ellipsis.
    component Line: Text {
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    component Note: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font: MStyles.ui(13)
        lineHeight: 1.35
        color: MColors.mint
    }
    component Eyebrow: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        font: MStyles.eyebrow()
        color: MColors.gold
        wrapMode: Text.WordWrap
    }
    component Dot: Rectangle {
        property bool good: false
        implicitWidth: 9
        implicitHeight: 9
        radius: 4.5
        color: good ? MColors.green : MColors.warn
    }
    component Spinner: BusyIndicator {
        property real size: 20
        implicitWidth: size
        implicitHeight: size
        padding: 0
        running: visible
        palette.dark: MColors.gold
    }
    // A round icon button with a tooltip.
    component IconAction: AbstractButton {
        id: iconAction
        property string iconName
        property string tip
        property color tint: MColors.mint
        implicitWidth: 36
        implicitHeight: 36
        focusPolicy: Qt.TabFocus
        Accessible.name: tip
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        ToolTip.delay: 500
        background: Rectangle {
            radius: width / 2
            color: iconAction.hovered || iconAction.pressed || iconAction.visualFocus
                   ? MColors.alpha(MColors.text, 0.08) : "transparent"
        }
        contentItem: Item {
            MIcon {
                anchors.centerIn: parent
                name: iconAction.iconName
                size: 19
                color: iconAction.tint
                opacity: iconAction.enabled ? 1 : 0.4
            }
        }
    }
    // A text button: dialog actions and the quiet actions of the cards.
    component TextAction: AbstractButton {
        id: textAction
        property string label
        property color tint: MColors.gold
        implicitWidth: actionText.implicitWidth + 24
        implicitHeight: 40
        focusPolicy: Qt.TabFocus
        Accessible.name: label
        background: Rectangle {
            radius: 10
            color: textAction.hovered || textAction.pressed || textAction.visualFocus
                   ? MColors.alpha(textAction.tint, 0.12) : "transparent"
        }
        contentItem: Text {
            textFormat: Text.PlainText
            id: actionText
            text: textAction.label
            font: MStyles.ui(14, 600)
            color: textAction.tint
            opacity: textAction.enabled ? 1 : 0.45
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    component SpinnerRow: RowLayout {
        property alias text: spinnerText.text
        Layout.fillWidth: true
        spacing: 12
        Spinner {}
        Text {
            textFormat: Text.PlainText
            id: spinnerText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font: MStyles.ui(14)
            color: MColors.mint
        }
    }
    component SectionTitle: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.topMargin: 8
        font: MStyles.eyebrow()
        color: MColors.gold
        elide: Text.ElideRight
    }

    component DeviceCard: MCard {
        id: card
        // {id, name, online, line, exitIp, busy}
        property var device: ({})
        objectName: "tavrinDevice"
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Dot { good: card.device.online }
                Line {
                    objectName: "tavrinDeviceName"
                    Layout.fillWidth: true
                    text: card.device.name
                    font: MStyles.ui(16, 600)
                    color: MColors.text
                }
                IconAction {
                    objectName: "tavrinRename"
                    iconName: "pencil"
                    tip: Texts.t("tavrin.rename")
                    enabled: !card.device.busy
                    onClicked: tavrin.startRename(card.device.id)
                }
                IconAction {
                    objectName: "tavrinRemove"
                    iconName: "trash"
                    tip: Texts.t("tavrin.delete")
                    tint: MColors.warn
                    enabled: !card.device.busy
                    onClicked: tavrin.askDelete(card.device.id)
                }
            }
            Line {
                Layout.fillWidth: true
                text: card.device.line
                font: MStyles.ui(13)
                color: card.device.online ? MColors.green : MColors.mint
            }
            RowLayout {
                visible: card.device.exitIp !== ""
                Layout.fillWidth: true
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: Texts.t("tavrin.exit")
                    font: MStyles.ui(13)
                    color: MColors.mint
                }
                Line {
                    Layout.fillWidth: true
                    text: card.device.exitIp
                    font: MStyles.mono(13)
                    color: MColors.text
                }
            }
            MButton {
                objectName: "tavrinOpenCabinet"
                Layout.fillWidth: true
                Layout.topMargin: 6
                outlined: true
                active: !card.device.busy
                label: card.device.busy ? Texts.t("tavrin.opening") : Texts.t("tavrin.openCabinet")
                onTapped: tavrin.openRemoteCabinet(card.device.id)
            }
        }
    }

    component AddCard: MCard {
        objectName: "tavrinAddCard"
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            Note {
                objectName: "tavrinAddNote"
                text: tavrin.slotsFull ? tavrin.slotsFullText
                                       : Texts.t(tavrin.hasDevices ? "tavrin.addMoreNote" : "tavrin.addFirstNote")
            }
            MButton {
                objectName: "tavrinAdd"
                Layout.fillWidth: true
                outlined: tavrin.hasDevices
                active: tavrin.busy === "" && !tavrin.slotsFull
                opacity: tavrin.slotsFull ? 0.5 : 1
                label: Texts.t(tavrin.busy === "_code" ? "tavrin.codeGetting" : "tavrin.add")
                onTapped: tavrin.addTavrin()
            }
            Note {
                visible: tavrin.buyUrl !== ""
                Layout.topMargin: 4
                text: Texts.t("tavrin.buyNote")
            }
            MButton {
                objectName: "tavrinBuyMore"
                visible: tavrin.buyUrl !== ""
                Layout.fillWidth: true
                outlined: true
                label: Texts.t("tavrin.buy")
                onTapped: tavrin.buy()
            }
        }
    }

    component StatusCard: MCard {
        objectName: "tavrinStatus"
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                spacing: 10
                Dot { good: !!tavrin.status.dotGreen }
                Text {
                    textFormat: Text.PlainText
                    objectName: "tavrinStatusLine"
                    Layout.fillWidth: true
                    text: tavrin.status.line ?? ""
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(15, 600)
                    color: MColors.text
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "tavrinNotActivated"
                    visible: !!tavrin.status.notActivated
                    text: Texts.t("tavrin.notActivated")
                    font: MStyles.ui(12, 600)
                    color: MColors.warn
                }
            }
            Repeater {
                model: tavrin.status.rows ?? []
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        Layout.preferredWidth: 92
                        Layout.minimumWidth: 92
                        text: modelData.label
                        elide: Text.ElideRight
                        font: MStyles.ui(13)
                        color: MColors.mint
                    }
                    Line {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignRight
                        text: modelData.value
                        font: modelData.mono ? MStyles.mono(13) : MStyles.ui(13)
                        color: MColors.text
                    }
                }
            }
        }
    }

    component LocalCabinetCard: MCard {
        objectName: "tavrinLocalCard"
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            Note { text: Texts.t("tavrin.cabinetLocalNote") }
            MButton {
                objectName: "tavrinLocalCabinet"
                Layout.fillWidth: true
                outlined: true
                label: Texts.t("tavrin.openLocalCabinet")
                onTapped: tavrin.openLocalCabinet()
            }
        }
    }

    component FindCard: MCard {
        objectName: "tavrinFindCard"
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            Eyebrow {
                visible: !tavrin.hasDevices
                text: Texts.t("tavrin.haveOne")
            }
            Note { text: Texts.t("tavrin.notFoundNote") }
            ColumnLayout {
                visible: tavrin.searching
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Spinner { size: 16 }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "tavrinSearchText"
                        Layout.fillWidth: true
                        text: tavrin.searchText
                        elide: Text.ElideRight
                        font: MStyles.ui(13)
                        color: MColors.text
                    }
                    TextAction {
                        objectName: "tavrinCancelScan"
                        visible: tavrin.sweeping
                        label: Texts.t("acct.cancel")
                        tint: MColors.mint
                        onClicked: tavrin.cancelScan()
                    }
                }
                ProgressBar {
                    id: progress
                    objectName: "tavrinProgress"
                    Layout.fillWidth: true
                    implicitHeight: 3
                    from: 0
                    to: 1
                    value: tavrin.progress
                    indeterminate: tavrin.progress <= 0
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
                visible: !tavrin.searching
                Layout.fillWidth: true
                label: Texts.t("tavrin.findInNetwork")
                onTapped: tavrin.scan()
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: Texts.t("tavrin.addrLabel")
                wrapMode: Text.WordWrap
                font: MStyles.ui(12, 600)
                color: MColors.mint
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SignInField {
                    id: addrField
                    objectName: "tavrinAddr"
                    Layout.fillWidth: true
                    hint: tavrin.addrHint
                    label: Texts.t("tavrin.addrLabel")
                    font: MStyles.mono(13)
                    topPadding: 11
                    bottomPadding: 11
                    enabled: !tavrin.searching
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                    Component.onCompleted: text = tavrin.addr
                    onTextChanged: tavrin.addr = text
                    onAccepted: tavrin.checkManual()
                }
                IconAction {
                    objectName: "tavrinCheckAddr"
                    iconName: "arrow"
                    tip: Texts.t("tavrin.checkAddr")
                    tint: MColors.gold
                    implicitWidth: 42
                    implicitHeight: 42
                    enabled: !tavrin.searching
                    onClicked: tavrin.checkManual()
                }
            }
            Text {
                objectName: "tavrinFindError"
                visible: tavrin.findError !== ""
                Layout.fillWidth: true
                text: tavrin.findError
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(13)
                color: MColors.warn
            }
        }
    }

    component AboutCard: MCard {
        objectName: "tavrinAbout"
        Layout.fillWidth: true
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            font: MStyles.ui(14)
            lineHeight: 1.4
            color: MColors.text
            function esc(s) {
                return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            }
            text: esc(Texts.t("tavrin.about1")) + "<b><font color=\"" + MColors.gold + "\">"
                  + esc(Texts.t("tavrin.aboutAccent")) + "</font></b>" + esc(Texts.t("tavrin.about2"))
        }
    }

    component FeaturesCard: MCard {
        objectName: "tavrinFeatures"
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 0
            Repeater {
                model: [
                    { icon: "power", title: "tavrin.featPlugTitle", sub: "tavrin.featPlugSub" },
                    { icon: "router", title: "tavrin.featAllTitle", sub: "tavrin.featAllSub" },
                    { icon: "split", title: "tavrin.featSplitTitle", sub: "tavrin.featSplitSub" },
                    { icon: "sync", title: "tavrin.featFailTitle", sub: "tavrin.featFailSub" }
                ]
                delegate: ColumnLayout {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    Rectangle {
                        visible: index > 0
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: MColors.hairline
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: index > 0 ? 12 : 0
                        Layout.bottomMargin: index < 3 ? 12 : 0
                        spacing: 14
                        MIcon {
                            Layout.alignment: Qt.AlignTop
                            name: modelData.icon
                            size: 22
                            color: MColors.gold
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Texts.t(modelData.title)
                                wrapMode: Text.WordWrap
                                font: MStyles.ui(14, 600)
                                color: MColors.text
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Texts.t(modelData.sub)
                                wrapMode: Text.WordWrap
                                font: MStyles.ui(13)
                                color: MColors.mint
                            }
                        }
                    }
                }
            }
        }
    }

    component OrderCard: MCard {
        objectName: "tavrinOrder"
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            Eyebrow { text: Texts.t("tavrin.interested") }
            Note { text: Texts.t("tavrin.orderNote") }
            MButton {
                objectName: "tavrinBuy"
                visible: tavrin.buyUrl !== ""
                Layout.fillWidth: true
                label: Texts.t("tavrin.buy")
                onTapped: tavrin.buy()
            }
            MButton {
                objectName: "tavrinWrite"
                Layout.fillWidth: true
                outlined: tavrin.buyUrl !== ""
                fill: tavrin.buyUrl !== "" ? null : "#2AABEE"
                icon: Component { TelegramLogo { size: 16 } }
                label: Texts.t("tavrin.write")
                onTapped: tavrin.write()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header: logo, title, and the network check.
        Item {
            Layout.fillWidth: true
            implicitHeight: 60
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 12
                spacing: 10
                MLogo { size: 22 }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Texts.t("tavrin.name")
                    elide: Text.ElideRight
                    font: MStyles.ui(18, 700)
                    color: MColors.gold
                }
                IconAction {
                    objectName: "tavrinRefresh"
                    iconName: "refresh"
                    tip: Texts.t("tavrin.checkNetwork")
                    tint: MColors.gold
                    enabled: !tavrin.checking
                    onClicked: tavrin.probe()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: MColors.alpha(MColors.gold, 0.15)
            }
        }

        Flickable {
            id: list
            objectName: "tavrinList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            boundsBehavior: Flickable.DragOverBounds
            contentHeight: Math.max(height + 1, column.implicitHeight + 40)
            clip: true
            onDragEnded: if (contentY < -70) tavrin.refreshAll()

            ColumnLayout {
                id: column
                width: Math.min(list.width - 40, 640)
                x: (list.width - width) / 2
                y: 16
                spacing: 12

                // The account's Tavrins.
                SpinnerRow {
                    objectName: "tavrinLoading"
                    visible: tavrin.loadingDevices && !tavrin.hasList
                    text: Texts.t("tavrin.loadingList")
                }
                MCard {
                    objectName: "tavrinListFailed"
                    visible: !tavrin.loadingDevices && tavrin.devicesFailed && !tavrin.hasList
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Texts.t("tavrin.listFailed")
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(14)
                            color: MColors.warn
                        }
                        MButton {
                            objectName: "tavrinRetry"
                            Layout.fillWidth: true
                            outlined: true
                            label: Texts.t("tavrin.retry")
                            onTapped: tavrin.reload()
                        }
                    }
                }
                ColumnLayout {
                    visible: tavrin.hasList
                    Layout.fillWidth: true
                    spacing: 12
                    RowLayout {
                        objectName: "tavrinStale"
                        visible: tavrin.devicesFailed
                        Layout.fillWidth: true
                        spacing: 10
                        MIcon { name: "warning"; color: MColors.warn; size: 18 }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Texts.t("tavrin.listStale")
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(13)
                            color: MColors.warn
                        }
                        TextAction {
                            objectName: "tavrinStaleRetry"
                            label: Texts.t("tavrin.retry")
                            onClicked: tavrin.reload()
                        }
                    }
                    RowLayout {
                        visible: tavrin.hasDevices
                        Layout.fillWidth: true
                        spacing: 8
                        SectionTitle {
                            text: Texts.t("tavrin.mine")
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "tavrinCount"
                            Layout.topMargin: 8
                            text: tavrin.countText
                            font: MStyles.ui(12)
                            color: MColors.mint
                        }
                    }
                    Repeater {
                        model: tavrin.devices
                        delegate: DeviceCard {
                            required property var modelData
                            device: modelData
                        }
                    }
                    AddCard {}
                }

                // This network.
                SpinnerRow {
                    objectName: "tavrinSearching"
                    visible: tavrin.checking
                    Layout.topMargin: 8
                    text: Texts.t("tavrin.searching")
                }
                SectionTitle {
                    visible: !tavrin.checking && (tavrin.found || tavrin.hasDevices)
                    text: Texts.t("tavrin.inThisNetwork")
                }
                FindCard { visible: !tavrin.checking && !tavrin.found }
                StatusCard { visible: !tavrin.checking && tavrin.found }
                LocalCabinetCard { visible: !tavrin.checking && tavrin.found }

                // Without a Tavrin: what it is, and how to get one.
                AboutCard { visible: !tavrin.hasDevices && !tavrin.found }
                FeaturesCard { visible: !tavrin.hasDevices && !tavrin.found }
                OrderCard { visible: !tavrin.hasDevices && !tavrin.found }
            }

            // The pull-to-refresh ring.
            Rectangle {
                visible: tavrin.refreshing || list.contentY < -20
                x: (list.width - width) / 2
                y: 10 - list.contentY
                width: 36
                height: 36
                radius: 18
                color: MColors.card
                Spinner {
                    anchors.fill: parent
                    anchors.margins: 4
                }
            }
        }
    }

    MDialog {
        id: pairingDialog
        objectName: "pairingDialog"
        title: Texts.t("tavrin.addTitle")
        onClosed: if (tavrin.pairingOpen) tavrin.closePairing()
        contentItem: ColumnLayout {
            spacing: 12
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Texts.t("tavrin.addNote")
                wrapMode: Text.WordWrap
                font: MStyles.ui(14)
                lineHeight: 1.4
                color: MColors.mint
            }
            Text {
                objectName: "pairingCode"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                text: tavrin.pairingCode
                textFormat: Text.PlainText
                font: MStyles.mono(30, 600)
                color: MColors.gold
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tavrin.copyCode()
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pairingTtl"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: tavrin.pairingTtl
                wrapMode: Text.WordWrap
                font: MStyles.ui(12)
                color: MColors.mint
            }
        }
        TextAction {
            objectName: "pairingClose"
            Layout.fillWidth: pairingDialog.stacked
            label: Texts.t("tavrin.close")
            onClicked: pairingDialog.close()
        }
    }

    MDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string deviceId
        // In a layout, the wrapped text settles once the narrow window's width is known.
        contentItem: ColumnLayout {
            Text {
                Layout.fillWidth: true
                text: deleteDialog.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(14)
                lineHeight: 1.4
                color: MColors.mint
            }
        }
        // Deleting is never one Enter away.
        initialFocus: deleteCancel
        TextAction {
            id: deleteCancel
            objectName: "deleteCancel"
            Layout.fillWidth: deleteDialog.stacked
            label: Texts.t("acct.cancel")
            tint: MColors.mint
            onClicked: deleteDialog.close()
        }
        TextAction {
            objectName: "deleteConfirm"
            Layout.fillWidth: deleteDialog.stacked
            label: Texts.t("tavrin.delete")
            tint: MColors.warn
            onClicked: {
                deleteDialog.close()
                tavrin.confirmDelete(deleteDialog.deviceId)
            }
        }
    }

    MDialog {
        id: renameDialog
        objectName: "renameDialog"
        title: Texts.t("tavrin.renameTitle")
        closePolicy: tavrin.renameSaving ? Popup.NoAutoClose : Popup.CloseOnEscape
        onAboutToShow: {
            renameField.text = tavrin.renameInitial
            renameField.selectAll()
        }
        onOpened: renameField.forceActiveFocus()
        onClosed: if (tavrin.renameOpen) tavrin.closeRename()
        contentItem: ColumnLayout {
            spacing: 6
            SignInField {
                id: renameField
                objectName: "renameField"
                Layout.fillWidth: true
                hint: Texts.t("tavrin.renameHint")
                label: Texts.t("tavrin.renameTitle")
                maximumLength: 32
                enabled: !tavrin.renameSaving
                onTextEdited: tavrin.renameEdited()
                onAccepted: tavrin.saveRename(text)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "renameError"
                    Layout.fillWidth: true
                    text: tavrin.renameError
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(12)
                    color: MColors.warn
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignTop
                    text: renameField.length + "/32"
                    font: MStyles.ui(12)
                    color: MColors.mint
                }
            }
        }
        TextAction {
            objectName: "renameCancel"
            Layout.fillWidth: renameDialog.stacked
            enabled: !tavrin.renameSaving
            label: Texts.t("acct.cancel")
            tint: MColors.mint
            onClicked: renameDialog.close()
        }
        TextAction {
            objectName: "renameSave"
            Layout.fillWidth: renameDialog.stacked
            enabled: !tavrin.renameSaving
            label: Texts.t(tavrin.renameSaving ? "acct.saving" : "acct.save")
            onClicked: tavrin.saveRename(renameField.text)
        }
    }
}
