import QtQuick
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

    component SpinnerRow: RowLayout {
        property alias text: spinnerText.text
        Layout.fillWidth: true
        spacing: MSizes.spaceXl
        TavrinSpinner {}
        Text {
            textFormat: Text.PlainText
            id: spinnerText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textBody)
            color: MColors.mint
        }
    }
    component SectionTitle: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.topMargin: MSizes.spaceM
        font: MStyles.eyebrow()
        color: MColors.gold
        elide: Text.ElideRight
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
                anchors.leftMargin: MSizes.space4xl
                anchors.rightMargin: MSizes.spaceXl
                spacing: MSizes.spaceL
                MLogo { size: 22 }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Texts.t("tavrin.name")
                    elide: Text.ElideRight
                    font: MStyles.ui(MSizes.textHeading, 700)
                    color: MColors.gold
                }
                TavrinIconAction {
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

        PullList {
            id: list
            objectName: "tavrinList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            columnMaxWidth: MSizes.columnMaxWidth
            spacing: MSizes.spaceXl
            refreshing: tavrin.refreshing
            onRefresh: tavrin.refreshAll()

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
                    spacing: MSizes.spaceXl
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Texts.t("tavrin.listFailed")
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textBody)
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
                spacing: MSizes.spaceXl
                RowLayout {
                    objectName: "tavrinStale"
                    visible: tavrin.devicesFailed
                    Layout.fillWidth: true
                    spacing: MSizes.spaceL
                    MIcon { name: "warning"; color: MColors.warn; size: 18 }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Texts.t("tavrin.listStale")
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textSmall)
                        color: MColors.warn
                    }
                    TavrinTextAction {
                        objectName: "tavrinStaleRetry"
                        label: Texts.t("tavrin.retry")
                        onClicked: tavrin.reload()
                    }
                }
                RowLayout {
                    visible: tavrin.hasDevices
                    Layout.fillWidth: true
                    spacing: MSizes.spaceM
                    SectionTitle {
                        text: Texts.t("tavrin.mine")
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "tavrinCount"
                        Layout.topMargin: MSizes.spaceM
                        text: tavrin.countText
                        font: MStyles.ui(MSizes.textCaption)
                        color: MColors.mint
                    }
                }
                Repeater {
                    model: tavrin.devices
                    delegate: TavrinDeviceCard {
                        required property var modelData
                        tavrin: root.model
                        device: modelData
                    }
                }
                TavrinAddCard { tavrin: root.model }
            }

            // This network.
            SpinnerRow {
                objectName: "tavrinSearching"
                visible: tavrin.checking
                Layout.topMargin: MSizes.spaceM
                text: Texts.t("tavrin.searching")
            }
            SectionTitle {
                visible: !tavrin.checking && (tavrin.found || tavrin.hasDevices)
                text: Texts.t("tavrin.inThisNetwork")
            }
            TavrinFindCard {
                tavrin: root.model
                visible: !tavrin.checking && !tavrin.found
            }
            TavrinStatusCard {
                tavrin: root.model
                visible: !tavrin.checking && tavrin.found
            }
            TavrinLocalCard {
                tavrin: root.model
                visible: !tavrin.checking && tavrin.found
            }

            // Without a Tavrin: what it is, and how to get one.
            TavrinAboutCard {
                tavrin: root.model
                visible: !tavrin.hasDevices && !tavrin.found
            }
            TavrinFeaturesCard { visible: !tavrin.hasDevices && !tavrin.found }
            TavrinOrderCard {
                tavrin: root.model
                visible: !tavrin.hasDevices && !tavrin.found
            }
        }
    }

    TavrinPairingDialog {
        id: pairingDialog
        tavrin: root.model
    }
    TavrinDeleteDialog {
        id: deleteDialog
        tavrin: root.model
    }
    TavrinRenameDialog {
        id: renameDialog
        tavrin: root.model
    }
}
