import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The parental device list, pushed over the main shell: the devices of the account that can be put
// under control and the state of each. Pulling the list down, the retry button and coming back
// from the editor load it again.
Page {
    id: page
    // A screen reader names the page by its title (the toolkit reads a page as a tab).
    title: Texts.t("pc.title")
    Accessible.name: title
    // The MainShell, whose service client the list uses.
    property MainShell shell
    readonly property alias model: vm
    // An editor was opened from here: the list reloads when it closes.
    property bool editorOpen: false

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }
    // A device tapped while the list reloads: its editor opens on the fresh rules, not on the old.
    property int pendingId: -1

    function openDevice(item) {
        if (!StackView.view)
            return
        if (vm.loading) {
            page.pendingId = item.id
            return
        }
        page.editorOpen = true
        StackView.view.push(editor, { device: item, presetList: vm.presets })
    }
    function showNotice(text) {
        notice.show(text, vm.noticeMs, false)
    }

    background: MQuietBackground {}
    focus: true
    Keys.onEscapePressed: page.close()
    Keys.onBackPressed: page.close()
    StackView.onActivated: {
        if (page.editorOpen) {
            page.editorOpen = false
            vm.load()
        }
    }

    ParentalListModel {
        id: vm
        shell: page.shell
        lang: Texts.code
        Component.onCompleted: load()
        onLoadingChanged: {
            if (vm.loading || page.pendingId < 0)
                return
            const id = page.pendingId
            page.pendingId = -1
            const row = vm.items.find(d => d.id === id)
            if (row)
                page.openDevice(row)
        }
    }

    Component {
        id: editor
        ParentalEditScreen {
            objectName: "parentalEditPage"
            shell: page.shell
            onSaved: page.showNotice(Texts.t("pc.saved"))
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BackHeader {
            Layout.fillWidth: true
            title: Texts.t("pc.title")
            onBack: page.close()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "parentalLoading"
                anchors.centerIn: parent
                visible: vm.loading && vm.items.length === 0 && vm.error === ""
                running: visible
                palette.dark: MColors.gold
            }

            MCard {
                objectName: "parentalError"
                visible: !vm.loading && vm.error !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                width: Math.min(parent.width - MSizes.sideRoom, MSizes.barMaxWidth)
                implicitHeight: errorColumn.implicitHeight + 2 * MSizes.cardPadding
                ColumnLayout {
                    id: errorColumn
                    width: parent.width
                    spacing: MSizes.space2xl
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: vm.error
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textBody)
                        lineHeight: 1.3
                        color: MColors.text
                    }
                    MButton {
                        objectName: "parentalRetry"
                        Layout.fillWidth: true
                        outlined: true
                        label: Texts.t("pc.retry")
                        onTapped: vm.load()
                    }
                }
            }

            PullList {
                id: list
                objectName: "parentalList"
                anchors.fill: parent
                visible: vm.error === "" && !(vm.loading && vm.items.length === 0 && !refreshing)
                sideMargin: MSizes.space3xl
                columnMaxWidth: MSizes.columnMaxWidth
                spacing: MSizes.spaceXl
                // A pull starts a load unless one runs; its ring shows until the load ends.
                onRefresh: {
                    if (!vm.loading) {
                        refreshing = true
                        vm.load()
                    }
                }
                Connections {
                    target: vm
                    function onLoadingChanged() {
                        if (!vm.loading)
                            list.refreshing = false
                    }
                }

                MCard {
                    Layout.fillWidth: true
                    implicitHeight: introText.implicitHeight + 32
                    Text {
                        textFormat: Text.PlainText
                        id: introText
                        width: parent.width
                        text: Texts.t("pc.intro")
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textSmall)
                        lineHeight: 1.4
                        color: MColors.text
                    }
                }
                MCard {
                    objectName: "parentalEmpty"
                    Layout.fillWidth: true
                    visible: vm.items.length === 0
                    implicitHeight: emptyText.implicitHeight + 32
                    Text {
                        textFormat: Text.PlainText
                        id: emptyText
                        width: parent.width
                        text: Texts.t("pc.noDevices")
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textSmall)
                        lineHeight: 1.4
                        color: MColors.mint
                    }
                }
                Repeater {
                    model: vm.items
                    delegate: MCard {
                        id: device
                        required property var modelData
                        required property int index
                        objectName: "parentalDevice" + index
                        Layout.fillWidth: true
                        tappable: true
                        implicitHeight: 72
                        onTapped: page.openDevice(modelData)
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        RowLayout {
                            width: parent.width
                            height: parent.height
                            spacing: MSizes.space2xl
                            MIcon {
                                name: device.modelData.enabled ? "lockClock" : "devices"
                                color: device.modelData.enabled ? MColors.gold : MColors.mint
                                size: 24
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                Text {
                                    Layout.fillWidth: true
                                    text: device.modelData.title
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    font: MStyles.ui(MSizes.textBody, 600)
                                    color: MColors.text
                                }
                                Text {
                                    objectName: "parentalStatus"
                                    Layout.fillWidth: true
                                    text: device.modelData.line
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    font: MStyles.ui(MSizes.textCaption)
                                    color: MColors.mint
                                }
                            }
                            MIcon {
                                name: "chevron"
                                color: MColors.mint
                                size: 18
                            }
                        }
                    }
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

    // The short notice after a save.
    MNoticeBar {
        id: notice
        objectName: "parentalNotice"
    }
}
