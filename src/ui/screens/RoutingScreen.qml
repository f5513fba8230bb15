import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The routing screen, pushed over the main shell: the mode card and the exceptions card (apps,
// services, sites) as the rows of one list, so that only the rows on screen exist however long the
// lists grow. Every change goes to the routing controller at once through the view model.
Page {
    id: page
    // A screen reader names the page by its title (the toolkit reads a page as a tab).
    title: Texts.t("home.routing")
    Accessible.name: title
    // The MainShell, whose routing controller and command runner the screen uses.
    property MainShell shell

    readonly property alias model: vm
    readonly property alias picker: pickerModel
    readonly property real columnWidth: Math.min(list.width - MSizes.sideRoom, MSizes.columnMaxWidth)
    readonly property real columnX: (list.width - columnWidth) / 2

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    background: MQuietBackground {}
    focus: true
    Keys.onEscapePressed: page.close()
    Keys.onBackPressed: page.close()

    RoutingScreenModel {
        id: vm
        shell: page.shell
        lang: Texts.code
        chipAreaWidth: page.columnWidth - 32
    }
    // The arrows move along the two mode pills, the three tabs, the service rows and the chips of
    // each list; Tab enters each group once.
    ArrowNav { id: modeNav; layout: ArrowNav.Horizontal }
    ArrowNav { id: tabNav; layout: ArrowNav.Horizontal }
    ArrowNav { id: serviceNav; layout: ArrowNav.Vertical; view: list }
    ArrowNav { id: vpnChipNav; layout: ArrowNav.Grid; view: list }
    ArrowNav { id: directChipNav; layout: ArrowNav.Grid; view: list }

    AppPickerModel {
        id: pickerModel
        shell: page.shell
        onSheetRequested: sheet.open()
    }

    // Captions: gold, 11, weight 600, spaced.
    component Cap: Text {
        textFormat: Text.PlainText
        font.family: MStyles.ui(MSizes.textMicro, 600).family
        font.pixelSize: 11
        font.weight: 600
        font.letterSpacing: 0.6
        color: MColors.gold
    }

    component Pill: MFocusTap {
        id: pill
        property bool selected
        property string title
        property string subtitle
        implicitHeight: pillColumn.implicitHeight + 24
        arrows: modeNav
        onSelectedChanged: if (selected) modeNav.preferred = pill
        Component.onCompleted: if (selected) modeNav.preferred = pill
        Accessible.role: Accessible.RadioButton
        Accessible.checked: selected
        Accessible.name: title
        Rectangle {
            anchors.fill: parent
            radius: MSizes.radiusCard
            color: pill.selected ? MColors.alpha(MColors.gold, 0.16) : "transparent"
            border.width: pill.selected ? 2 : 1
            border.color: pill.selected ? MColors.gold : MColors.alpha(MColors.gold, 0.25)
        }
        ColumnLayout {
            id: pillColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: MSizes.spaceXl
            spacing: MSizes.spaceXs
            RowLayout {
                spacing: MSizes.spaceM
                MIcon {
                    name: pill.selected ? "radioOn" : "radioOff"
                    color: pill.selected ? MColors.gold : MColors.mint
                    size: 18
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: pill.title
                    elide: Text.ElideRight
                    font: MStyles.ui(MSizes.textBody, 600)
                    color: pill.selected ? MColors.gold : MColors.text
                }
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: pill.subtitle
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textMicro)
                color: MColors.mint
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: pill.tapped()
        }
    }

    component ExceptionTab: MFocusTap {
        id: tabButton
        property int tabIndex
        property string label
        readonly property bool open: vm.tab === tabIndex
        implicitHeight: 38
        onTapped: vm.tab = tabIndex
        arrows: tabNav
        onOpenChanged: if (open) tabNav.preferred = tabButton
        Component.onCompleted: if (open) tabNav.preferred = tabButton
        Accessible.role: Accessible.PageTab
        Accessible.name: label
        Accessible.selectable: true
        Accessible.selected: open
        Rectangle {
            anchors.fill: parent
            radius: MSizes.radiusField
            color: tabButton.open ? MColors.alpha(MColors.gold, 0.16) : MColors.alpha(MColors.ink, 0.13)
            border.width: tabButton.open ? 1 : 0
            border.color: MColors.gold
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width - 8
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: tabButton.label
            font: MStyles.ui(MSizes.textNote, 600)
            color: tabButton.open ? MColors.gold : MColors.mint
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tabButton.tapped()
        }
    }

    component Chip: Item {
        id: chip
        property string entry
        property string label
        property string list
        implicitHeight: 32
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: MColors.alpha(MColors.ink, 0.13)
            border.width: 1
            border.color: MColors.alpha(MColors.gold, 0.25)
        }
        Text {
            x: 12
            width: parent.width - 12 - 30
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: MStyles.ui(MSizes.textCaption)
            color: MColors.text
        }
        MFocusTap {
            objectName: "chipRemove"
            anchors.right: parent.right
            width: 30
            height: parent.height
            onTapped: vm.removeChip(chip.list, chip.entry)
            arrows: chip.list.toLowerCase().indexOf("vpn") >= 0 ? vpnChipNav : directChipNav
            Accessible.name: Texts.t("reader.removeSite", { site: chip.label })
            // The close mark as two strokes: thousands of chips come and go while scrolling.
            Rectangle {
                anchors.centerIn: parent
                width: 11
                height: 1.6
                radius: 0.8
                rotation: 45
                antialiasing: true
                color: MColors.mint
            }
            Rectangle {
                anchors.centerIn: parent
                width: 11
                height: 1.6
                radius: 0.8
                rotation: -45
                antialiasing: true
                color: MColors.mint
            }
            MouseArea {
                anchors.fill: parent
                onClicked: parent.tapped()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BackHeader {
            Layout.fillWidth: true
            title: Texts.t("home.routing")
            onBack: page.close()
        }

        ListView {
            id: list
            objectName: "routingList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: vm.rows
            topMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            // Rows that scroll out are reused for the rows that scroll in.
            reuseItems: true
            cacheBuffer: 400
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: rowItem
                required property string kind
                required property string key
                required property string text
                required property string sub
                required property string accent
                required property bool on
                required property bool vpn
                required property int size
                required property var entries
                required property var labels
                required property var widths
                required property bool inCard
                required property bool cardFirst
                required property bool cardLast

                width: ListView.view.width
                // A chip line has its height before its chips come.
                height: kind === "gap" ? size : kind === "chips" ? 40 : body.height + (cardFirst ? 16 : 0)
                // Set a turn after the row was made: what waits for it is made between frames.
                property bool settled: false
                function settle() { settled = true }
                Component.onCompleted: Qt.callLater(settle)

                // The row's slice of the exceptions card.
                Item {
                    visible: rowItem.inCard
                    x: page.columnX
                    width: page.columnWidth
                    height: parent.height
                    clip: true
                    Rectangle {
                        y: rowItem.cardFirst ? 0 : -20
                        width: parent.width
                        height: parent.height + (rowItem.cardFirst ? 0 : 20) + (rowItem.cardLast ? 0 : 20)
                        radius: MSizes.radiusCard
                        color: MColors.card
                        border.width: 1
                        border.color: MColors.hairline
                    }
                }

                Loader {
                    id: body
                    x: page.columnX + (rowItem.inCard ? 16 : 0)
                    y: rowItem.cardFirst ? 16 : 0
                    width: page.columnWidth - (rowItem.inCard ? 32 : 0)
                    sourceComponent: {
                        switch (rowItem.kind) {
                        case "mode": return modeRow
                        case "head": return headRow
                        case "info": return infoRow
                        case "sub": return subRow
                        case "add": return addRow
                        case "empty": return emptyRow
                        case "note": return noteRow
                        case "service": return serviceRow
                        case "divider": return dividerRow
                        case "pick": return pickRow
                        case "end": return endRow
                        default: return null
                        }
                    }
                }

                // Chips are made between frames, not in the frame that shows the row: a tab of
                // thousands of sites opens at once and its chips follow a frame or two later.
                Loader {
                    objectName: "chipLine"
                    x: body.x
                    y: body.y
                    width: body.width
                    asynchronous: true
                    active: rowItem.kind === "chips" && rowItem.settled
                    sourceComponent: chipsRow
                }

                Component {
                    id: modeRow
                    MCard {
                        implicitHeight: modeColumn.implicitHeight + 32
                        ColumnLayout {
                            id: modeColumn
                            width: parent.width
                            spacing: MSizes.spaceL
                            Cap { text: Texts.t("route.mode") }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: MSizes.spaceL
                                Pill {
                                    objectName: "modeSmart"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    Layout.fillHeight: true
                                    selected: !rowItem.on
                                    title: Texts.t("route.smart")
                                    subtitle: Texts.t("route.smartSub")
                                    onTapped: vm.setAllVpn(false)
                                }
                                Pill {
                                    objectName: "modeAllVpn"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    Layout.fillHeight: true
                                    selected: rowItem.on
                                    title: Texts.t("home.allTraffic")
                                    subtitle: Texts.t("route.allSub")
                                    onTapped: vm.setAllVpn(true)
                                }
                            }
                        }
                    }
                }
                Component {
                    id: headRow
                    ColumnLayout {
                        spacing: 0
                        Cap { text: Texts.t("route.exceptions") }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            Layout.topMargin: MSizes.spaceXs
                            text: Texts.t("route.exceptionsSub")
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textTiny)
                            color: MColors.mint
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: MSizes.spaceXl
                            Layout.bottomMargin: MSizes.space2xl
                            spacing: MSizes.spaceM
                            Repeater {
                                model: [
                                    { key: "route.tabApps", name: "tabApps" },
                                    { key: "route.tabServices", name: "tabServices" },
                                    { key: "route.tabSites", name: "tabSites" }
                                ]
                                delegate: ExceptionTab {
                                    required property var modelData
                                    required property int index
                                    objectName: modelData.name
                                    tabIndex: index
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    label: Texts.t(modelData.key)
                                }
                            }
                        }
                    }
                }
                Component {
                    id: infoRow
                    Item {
                        implicitHeight: note.implicitHeight + 12
                        InfoNote {
                            id: note
                            objectName: rowItem.key === "allVpn" ? "allVpnNote" : "infoNote"
                            width: parent.width
                            text: rowItem.text
                        }
                    }
                }
                Component {
                    id: subRow
                    Item {
                        implicitHeight: 30
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.verticalCenterOffset: -3
                            spacing: MSizes.spaceM
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 8
                                height: 8
                                radius: 4
                                color: rowItem.accent === "green" ? MColors.green : MColors.gold
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: rowItem.text
                                font: MStyles.ui(MSizes.textSmall, 600)
                                color: MColors.text
                            }
                        }
                    }
                }
                Component {
                    id: addRow
                    Item {
                        implicitHeight: 42 + 10
                        ScreenField {
                            id: siteField
                            objectName: rowItem.vpn ? "siteVpnInput" : "siteDirectInput"
                            width: parent.width - 42 - 8
                            height: 42
                            hint: "example.com"
                            label: Texts.t(rowItem.vpn ? "route.alwaysVpn" : "route.alwaysDirect")
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                            text: rowItem.vpn ? vm.vpnInput : vm.directInput
                            onTextEdited: rowItem.vpn ? vm.vpnInput = text : vm.directInput = text
                            onAccepted: vm.addSite(rowItem.vpn)
                        }
                        MFocusTap {
                            objectName: rowItem.vpn ? "siteVpnAdd" : "siteDirectAdd"
                            anchors.right: parent.right
                            width: 42
                            height: 42
                            onTapped: vm.addSite(rowItem.vpn)
                            Accessible.name: Texts.t("reader.addSite")
                            Accessible.description: Texts.t(rowItem.vpn ? "route.alwaysVpn" : "route.alwaysDirect")
                            Rectangle {
                                anchors.fill: parent
                                radius: MSizes.radiusField
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: MColors.gold }
                                    GradientStop { position: 1; color: MColors.gold2 }
                                }
                            }
                            MIcon {
                                anchors.centerIn: parent
                                name: "plus"
                                color: MColors.ink
                                size: 20
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: parent.tapped()
                            }
                        }
                    }
                }
                Component {
                    id: chipsRow
                    Item {
                        implicitHeight: 32 + 8
                        Row {
                            spacing: MSizes.spaceM
                            Repeater {
                                model: rowItem.entries.length
                                delegate: Chip {
                                    required property int index
                                    // A reused row may shrink its chips after its new values came.
                                    width: rowItem.widths[index] ?? 0
                                    entry: rowItem.entries[index] ?? ""
                                    label: rowItem.labels[index] ?? ""
                                    list: rowItem.sub
                                }
                            }
                        }
                    }
                }
                Component {
                    id: emptyRow
                    Text {
                        textFormat: Text.PlainText
                        objectName: "chipsEmpty"
                        text: rowItem.text
                        font: MStyles.ui(MSizes.textTiny)
                        color: MColors.mint
                        bottomPadding: MSizes.spaceM
                    }
                }
                Component {
                    id: noteRow
                    Text {
                        textFormat: Text.PlainText
                        text: rowItem.text
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textMicro)
                        lineHeight: 1.3
                        color: MColors.mint
                        topPadding: MSizes.spaceM
                    }
                }
                Component {
                    id: serviceRow
                    MFocusTap {
                        id: service
                        objectName: "service_" + rowItem.key
                        implicitHeight: Math.max(serviceText.implicitHeight, 28) + 20
                        onTapped: vm.toggleService(rowItem.key)
                        arrows: serviceNav
                        Accessible.role: Accessible.CheckBox
                        Accessible.checked: rowItem.on
                        Accessible.name: rowItem.text
                        MouseArea {
                            anchors.fill: parent
                            onClicked: service.tapped()
                        }
                        ColumnLayout {
                            id: serviceText
                            anchors.left: parent.left
                            anchors.right: serviceSwitch.left
                            anchors.rightMargin: MSizes.spaceXl
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 3
                            Text {
                                Layout.fillWidth: true
                                text: rowItem.text
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font: MStyles.ui(MSizes.textLabel, rowItem.on ? 600 : 400)
                                color: rowItem.on ? MColors.gold : MColors.text
                            }
                            Text {
                                Layout.fillWidth: true
                                text: rowItem.sub
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: MStyles.ui(MSizes.textMicro)
                                color: MColors.mint
                            }
                        }
                        MSwitch {
                            id: serviceSwitch
                            objectName: "serviceSwitch_" + rowItem.key
                            // The row takes the keys: one Tab stop for the list, Space toggles.
                            activeFocusOnTab: false
                            Accessible.ignored: true
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            checked: rowItem.on
                            onToggled: (on) => vm.setService(rowItem.key, on)
                        }
                    }
                }
                Component {
                    id: dividerRow
                    Item {
                        implicitHeight: 1
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: MColors.alpha(MColors.gold, 0.12)
                        }
                    }
                }
                Component {
                    id: pickRow
                    Item {
                        implicitHeight: 46 + 12
                        MFocusTap {
                            id: pick
                            objectName: "pickApps"
                            width: parent.width
                            height: 46
                            enabled: !pickerModel.listing
                            onTapped: pickerModel.open()
                            Accessible.role: Accessible.Button
                            Accessible.name: rowItem.text
                            Rectangle {
                                anchors.fill: parent
                                radius: MSizes.radiusCard
                                color: "transparent"
                                border.width: 1
                                border.color: MColors.alpha(MColors.warn, 0.25)
                            }
                            Row {
                                anchors.centerIn: parent
                                spacing: MSizes.spaceM
                                Item {
                                    width: 18
                                    height: 18
                                    anchors.verticalCenter: parent.verticalCenter
                                    MIcon {
                                        visible: !pickerModel.listing
                                        name: "apps"
                                        color: MColors.gold
                                        size: 18
                                    }
                                    BusyIndicator {
                                        objectName: "pickAppsBusy"
                                        anchors.fill: parent
                                        visible: pickerModel.listing
                                        running: visible
                                        palette.dark: MColors.gold
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: rowItem.text
                                    font: MStyles.ui(MSizes.textBody, 600)
                                    color: MColors.gold
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: pick.tapped()
                            }
                        }
                    }
                }
                Component {
                    id: endRow
                    Item { implicitHeight: 16 }
                }
            }
        }
    }

    AppPickerSheet {
        id: sheet
        objectName: "appPicker"
        picker: pickerModel
    }
}
