import QtQuick
import QtQuick.Layouts
import Mirvalo

// The profile: name, e-mail, phone and password, each row opening its editor.
MCard {
    id: card
    objectName: "acctProfileCard"
    required property AccountScreenModel model

    ColumnLayout {
        width: parent.width
        spacing: 0

        AccountCaption {
            text: Texts.t("acct.profile")
            bottomPadding: MSizes.spaceXs
        }
        Repeater {
            model: card.model.profileRows
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: row.index > 0
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: MColors.hairline
                }
                MFocusTap {
                    objectName: "acctProfile_" + row.modelData.key
                    Layout.fillWidth: true
                    implicitHeight: 48
                    enabled: !card.model.detaching
                    opacity: enabled ? 1 : 0.5
                    onTapped: card.model.editProfile(row.modelData.key)
                    Accessible.role: Accessible.Button
                    Accessible.name: row.modelData.label
                    RowLayout {
                        anchors.fill: parent
                        spacing: MSizes.spaceL
                        Text {
                            Layout.preferredWidth: 100
                            Layout.maximumWidth: 100
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: MStyles.ui(MSizes.textSmall)
                            color: MColors.mint
                        }
                        Text {
                            objectName: "acctProfileValue_" + row.modelData.key
                            Layout.fillWidth: true
                            text: row.modelData.value
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: MStyles.ui(MSizes.textBody, 600)
                            color: MColors.text
                        }
                        MIcon {
                            name: "pencil"
                            size: 16
                            color: MColors.gold
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: parent.enabled
                        onClicked: parent.tapped()
                    }
                }
            }
        }
    }
}
