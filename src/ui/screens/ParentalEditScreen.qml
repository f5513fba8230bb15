import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The parental rule editor for one device, pushed over the device list: control on or off, the
// allowed hours, the blocked groups and sites, the parent PIN. Save checks and sends once; on
// success the editor closes and the list reloads.
Page {
    id: page
    // A screen reader names the page by its title (the toolkit reads a page as a tab).
    title: vm.title
    Accessible.name: title
    // The MainShell, whose service client and clock the editor uses.
    property MainShell shell
    // The device record of the list ({id, title, platform, rules}) and the list's presets.
    property var device: ({})
    property var presetList: []
    readonly property alias model: vm
    // Asks before unsaved edits are left behind, by any route (the window's back keys too).
    readonly property alias leaveAsk: leaveAsk
    signal saved()

    function close() {
        const view = StackView.view
        if (view && view.depth > 1 && view.currentItem === page)
            view.pop()
    }
    function leave() {
        leaveAsk.leave(page.close)
    }

    background: MQuietBackground {}
    focus: true
    Keys.onEscapePressed: page.leave()
    Keys.onBackPressed: page.leave()

    ParentalEditModel {
        id: vm
        shell: page.shell
        device: page.device
        presetList: page.presetList
        onSaved: {
            page.saved()
            page.close()
            leaveAsk.saved()
        }
        onErrorChanged: if (vm.error !== "") leaveAsk.saveFailed()
    }

    // The arrows move across the block chips as they wrap; Tab enters them once.
    ArrowNav {
        id: presetNav
        layout: ArrowNav.Grid
        view: flick
    }

    LeaveAskDialog {
        id: leaveAsk
        objectName: "leaveAsk"
        unsaved: vm.unsaved && !vm.saving
        onSaveRequested: {
            vm.save()
            if (!vm.saving)
                leaveAsk.saveFailed()
        }
    }

    component Cap: Text {
        textFormat: Text.PlainText
        font.family: MStyles.ui(MSizes.textMicro, 600).family
        font.pixelSize: 11
        font.weight: 600
        font.letterSpacing: 0.6
        color: MColors.gold
    }

    component TimeButton: MFocusTap {
        id: timeButton
        property int minutes
        signal pick()
        implicitWidth: 86
        implicitHeight: 40
        onTapped: pick()
        Accessible.role: Accessible.Button
        Accessible.name: timeText.text
        Rectangle {
            anchors.fill: parent
            radius: MSizes.radiusField
            color: "transparent"
            border.width: 1
            border.color: MColors.alpha(MColors.gold, 0.6)
        }
        Text {
            textFormat: Text.PlainText
            id: timeText
            anchors.centerIn: parent
            text: vm.fmt(timeButton.minutes)
            font: MStyles.mono(MSizes.textButton, 500)
            color: MColors.text
        }
        MouseArea {
            anchors.fill: parent
            onClicked: timeButton.tapped()
        }
    }

    // `_windowRow`: one day kind's switch, its from–to buttons and the overnight note.
    component WindowRow: ColumnLayout {
        id: windowRow
        property string name
        property string label
        property bool on
        property int from
        property int to
        signal toggled(bool on)
        signal fromPicked(int minutes)
        signal toPicked(int minutes)
        spacing: MSizes.spaceS
        RowLayout {
            Layout.fillWidth: true
            spacing: MSizes.spaceXl
            ColumnLayout {
                Layout.fillWidth: true
                spacing: MSizes.space2xs
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: windowRow.label
                    font: MStyles.ui(MSizes.textBody, 600)
                    color: MColors.text
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Texts.t(windowRow.on ? "pc.allowedFromTo" : "pc.noLimit")
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textCaption)
                    color: MColors.mint
                }
            }
            MSwitch {
                objectName: windowRow.name + "Switch"
                Accessible.name: windowRow.label
                checked: windowRow.on
                onToggled: (on) => windowRow.toggled(on)
            }
        }
        RowLayout {
            visible: windowRow.on
            Layout.topMargin: MSizes.spaceXs
            spacing: MSizes.spaceL
            TimeButton {
                objectName: windowRow.name + "From"
                minutes: windowRow.from
                onPick: timePicker.ask(windowRow.label, windowRow.from, (m) => windowRow.fromPicked(m))
            }
            Text {
                textFormat: Text.PlainText
                text: "—"
                font: MStyles.ui(MSizes.textBody)
                color: MColors.mint
            }
            TimeButton {
                objectName: windowRow.name + "To"
                minutes: windowRow.to
                onPick: timePicker.ask(windowRow.label, windowRow.to, (m) => windowRow.toPicked(m))
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: windowRow.name + "Overnight"
            Layout.fillWidth: true
            visible: windowRow.on && windowRow.to < windowRow.from
            text: Texts.t("pc.overnight")
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textTiny)
            color: MColors.mint
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BackHeader {
            Layout.fillWidth: true
            title: vm.title
            onBack: page.leave()
        }

        Flickable {
            id: flick
            objectName: "parentalEditor"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: form.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: form
                x: (flick.width - width) / 2
                y: 16
                width: Math.min(flick.width - MSizes.sideRoom, MSizes.columnMaxWidth)
                spacing: MSizes.spaceXl

                MCard {
                    Layout.fillWidth: true
                    implicitHeight: enableRow.implicitHeight + 32
                    RowLayout {
                        id: enableRow
                        width: parent.width
                        spacing: MSizes.spaceXl
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: MSizes.spaceXs
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Texts.t("pc.enable")
                                wrapMode: Text.WordWrap
                                font: MStyles.ui(MSizes.textButton, 600)
                                color: MColors.text
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Texts.t("pc.enableSub")
                                wrapMode: Text.WordWrap
                                font: MStyles.ui(MSizes.textCaption)
                                color: MColors.mint
                            }
                        }
                        MSwitch {
                            objectName: "pcEnabled"
                            Accessible.name: Texts.t("pc.enable")
                            checked: vm.enabled
                            onToggled: (on) => vm.enabled = on
                        }
                    }
                }

                MCard {
                    objectName: "pcAppleSoon"
                    Layout.fillWidth: true
                    visible: vm.appleSoon
                    implicitHeight: appleText.implicitHeight + 32
                    Text {
                        textFormat: Text.PlainText
                        id: appleText
                        width: parent.width
                        text: Texts.t("pc.appleSoon")
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textSmall)
                        lineHeight: 1.3
                        color: MColors.warn
                    }
                }

                MCard {
                    Layout.fillWidth: true
                    implicitHeight: scheduleColumn.implicitHeight + 32
                    ColumnLayout {
                        id: scheduleColumn
                        width: parent.width
                        spacing: MSizes.spaceXl
                        Cap { text: Texts.t("pc.scheduleCap") }
                        WindowRow {
                            Layout.fillWidth: true
                            name: "pcWeekdays"
                            label: Texts.t("pc.weekdays")
                            on: vm.wdOn
                            from: vm.wdFrom
                            to: vm.wdTo
                            onToggled: (on) => vm.wdOn = on
                            onFromPicked: (m) => vm.wdFrom = m
                            onToPicked: (m) => vm.wdTo = m
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: MColors.hairline
                        }
                        WindowRow {
                            Layout.fillWidth: true
                            name: "pcWeekend"
                            label: Texts.t("pc.weekend")
                            on: vm.weOn
                            from: vm.weFrom
                            to: vm.weTo
                            onToggled: (on) => vm.weOn = on
                            onFromPicked: (m) => vm.weFrom = m
                            onToPicked: (m) => vm.weTo = m
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Texts.t("pc.scheduleNote")
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textTiny)
                            lineHeight: 1.3
                            color: MColors.mint
                        }
                    }
                }

                MCard {
                    Layout.fillWidth: true
                    implicitHeight: blockColumn.implicitHeight + 32
                    ColumnLayout {
                        id: blockColumn
                        width: parent.width
                        spacing: MSizes.spaceL
                        Cap { text: Texts.t("pc.blockCap") }
                        Flow {
                            Layout.fillWidth: true
                            spacing: MSizes.spaceM
                            Repeater {
                                model: vm.presets
                                delegate: MFocusTap {
                                    id: preset
                                    required property var modelData
                                    objectName: "pcPreset_" + modelData.id
                                    readonly property bool selected: modelData.selected
                                    arrows: presetNav
                                    width: presetRow.implicitWidth + 24
                                    height: 34
                                    onTapped: vm.togglePreset(modelData.id)
                                    Accessible.role: Accessible.CheckBox
                                    Accessible.checked: modelData.selected
                                    Accessible.name: modelData.title
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 17
                                        color: preset.modelData.selected ? MColors.alpha(MColors.gold, 0.25) : "transparent"
                                        border.width: 1
                                        border.color: preset.modelData.selected ? MColors.gold : MColors.alpha(MColors.gold, 0.3)
                                    }
                                    Row {
                                        id: presetRow
                                        anchors.centerIn: parent
                                        spacing: MSizes.spaceS
                                        MIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: preset.modelData.selected
                                            name: "check"
                                            color: MColors.gold
                                            size: 15
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: preset.modelData.title
                                            textFormat: Text.PlainText
                                            font: MStyles.ui(MSizes.textSmall)
                                            color: MColors.text
                                        }
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: preset.tapped()
                                    }
                                }
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.topMargin: MSizes.spaceXs
                            text: Texts.t("pc.sites")
                            font: MStyles.ui(MSizes.textSmall, 600)
                            color: MColors.text
                        }
                        ScrollView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(Math.max(sites.implicitHeight, 2 * 20 + 20), 6 * 20 + 20)
                            TextArea {
                                id: sites
                                objectName: "pcSites"
                                Accessible.name: Texts.t("pc.sites")
                                Accessible.description: Texts.t("pc.sitesHint")
                                textFormat: TextEdit.PlainText
                                text: vm.sites
                                onTextChanged: if (text !== vm.sites) vm.sites = text
                                // Tab moves on, as in every other field (a site name has no tabs).
                                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                                wrapMode: TextEdit.Wrap
                                color: MColors.text
                                selectionColor: MColors.alpha(MColors.gold, 0.35)
                                font: MStyles.ui(MSizes.textBody)
                                padding: MSizes.spaceL
                                background: Rectangle {
                                    radius: MSizes.radiusField
                                    color: MColors.bg2
                                    border.width: 1
                                    border.color: sites.activeFocus ? MColors.gold : MColors.hairline
                                }
                                // The hint wraps where the field's own would be cut.
                                Text {
                                    textFormat: Text.PlainText
                                    x: sites.leftPadding
                                    y: sites.topPadding
                                    width: sites.width - sites.leftPadding - sites.rightPadding
                                    visible: sites.text === "" && sites.preeditText === ""
                                    text: Texts.t("pc.sitesHint")
                                    wrapMode: Text.WordWrap
                                    font: sites.font
                                    color: MColors.mint
                                }
                            }
                        }
                    }
                }

                MCard {
                    Layout.fillWidth: true
                    implicitHeight: pinColumn.implicitHeight + 32
                    ColumnLayout {
                        id: pinColumn
                        width: parent.width
                        spacing: MSizes.spaceM
                        Cap { text: Texts.t("pc.pinCap") }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: Texts.t(vm.hasPin ? "pc.pinSet" : "pc.pinNeed")
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textCaption)
                            color: MColors.mint
                        }
                        ScreenField {
                            id: pinField
                            objectName: "pcPin"
                            Layout.fillWidth: true
                            echoMode: TextInput.Password
                            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                            hint: Texts.t(vm.hasPin ? "pc.pinChangeHint" : "pc.pinHint")
                            label: Texts.t("pc.pinTitle")
                            // A paste of more than eight characters is refused whole, never cut.
                            onTextEdited: {
                                if (!vm.setPin(text))
                                    text = vm.pin
                            }
                            Connections {
                                target: vm
                                function onPinChanged() {
                                    if (pinField.text !== vm.pin)
                                        pinField.text = vm.pin
                                }
                            }
                        }
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "pcError"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: vm.error
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textSmall)
                    color: MColors.red
                }

                MButton {
                    objectName: "pcSave"
                    Layout.fillWidth: true
                    label: Texts.t(vm.saving ? "acct.saving" : "acct.save")
                    onTapped: vm.save()
                }

                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.topMargin: MSizes.spaceXs
                    text: Texts.t("pc.lockHint")
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textTiny)
                    lineHeight: 1.4
                    color: MColors.mint
                }
            }
        }
    }

    MTimePicker {
        id: timePicker
        objectName: "timePicker"
        property var pickedHandler: null
        function ask(title, minutes, picked) {
            timePicker.title = title
            timePicker.pickedHandler = picked
            timePicker.openAt(minutes)
        }
        onChosen: (minutes) => {
            if (timePicker.pickedHandler)
                timePicker.pickedHandler(minutes)
        }
    }
}
