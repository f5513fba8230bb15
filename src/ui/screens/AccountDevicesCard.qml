import QtQuick
import QtQuick.Layouts
import Mirvalo

// The devices that hold VPN slots: how many of how many, one row each (rename, unlink), a note.
MCard {
    id: card
    objectName: "acctDevicesCard"
    required property AccountScreenModel model

    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceM

        AccountCaption { text: Texts.t("acct.vpnDevices") }
        Text {
            objectName: "acctDevicesHeadline"
            Layout.fillWidth: true
            text: card.model.devicesHeadline
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textButton, 600)
            color: MColors.text
        }
        Text {
            objectName: "acctDevicesEmpty"
            visible: card.model.devicesLoaded && card.model.deviceRows.length === 0
            Layout.fillWidth: true
            text: Texts.t("acct.devEmpty")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall)
            color: MColors.mint
        }
        Repeater {
            model: card.model.deviceRows
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                objectName: "acctDevice_" + modelData.id
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: row.index > 0
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: MColors.hairline
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: MSizes.spaceM
                    Layout.bottomMargin: MSizes.spaceM
                    spacing: MSizes.spaceM
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: MSizes.space2xs
                        MFocusTap {
                            id: titleTap
                            objectName: "acctDeviceRename_" + row.modelData.id
                            Layout.fillWidth: true
                            implicitHeight: titleRow.implicitHeight
                            enabled: row.modelData.renamable
                            onTapped: card.model.renameDevice(row.modelData.id)
                            Accessible.role: Accessible.Button
                            Accessible.name: row.modelData.title
                            RowLayout {
                                id: titleRow
                                width: parent.width
                                spacing: MSizes.spaceS
                                Text {
                                    objectName: "acctDeviceTitle"
                                    Layout.fillWidth: implicitWidth > titleRow.width - 24
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: MStyles.ui(MSizes.textEmphasis, 600)
                                    color: MColors.text
                                }
                                MIcon {
                                    visible: row.modelData.pencil
                                    name: "pencil"
                                    size: 14
                                    color: MColors.gold
                                }
                                Item { Layout.fillWidth: true }
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: titleTap.enabled
                                onClicked: titleTap.tapped()
                            }
                        }
                        Text {
                            objectName: "acctDeviceSubtitle"
                            Layout.fillWidth: true
                            text: row.modelData.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: MStyles.ui(MSizes.textCaption)
                            color: MColors.mint
                        }
                    }
                    AccountTextButton {
                        objectName: "acctDeviceRevoke_" + row.modelData.id
                        visible: row.modelData.revocable
                        label: row.modelData.revokeText
                        enabled: row.modelData.revokeEnabled
                        onTapped: card.model.revokeDevice(row.modelData.id)
                    }
                }
            }
        }
        Text {
            visible: text !== ""
            Layout.fillWidth: true
            text: card.model.devicesNote
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote)
            lineHeight: 1.3
            color: MColors.mint
        }
    }
}
