import QtQuick
import QtQuick.Layouts
import Mirvalo

// The connection: server, device limit, speed, the subscription key, the link for other apps and
// the account's number. The key and the link are only ever copied, never shown whole.
MCard {
    id: card
    objectName: "acctConnectionCard"
    required property AccountExtrasModel extras

    ColumnLayout {
        width: parent.width
        spacing: 0

        AccountCaption {
            text: Texts.t("acct.connection")
            bottomPadding: MSizes.spaceXs
        }
        Repeater {
            model: card.extras.connectionRows
            delegate: ColumnLayout {
                id: line
                required property var modelData
                required property int index
                readonly property bool copyRow: modelData.key === "subKey" || modelData.key === "vlessLink"
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: line.index > 0
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: MColors.hairline
                }
                AccountCopyRow {
                    objectName: "acctCopy_" + line.modelData.key
                    visible: line.copyRow
                    Layout.fillWidth: true
                    label: line.modelData.label
                    value: line.modelData.value
                    copyable: line.modelData.copyable
                    onTapped: card.extras.copy(line.modelData.key)
                }
                RowLayout {
                    visible: !line.copyRow
                    Layout.fillWidth: true
                    Layout.topMargin: 11
                    Layout.bottomMargin: 11
                    spacing: MSizes.spaceXl
                    Text {
                        text: line.modelData.label
                        textFormat: Text.PlainText
                        font: MStyles.ui(MSizes.textSmall)
                        color: MColors.mint
                    }
                    Text {
                        objectName: "acctConn_" + line.modelData.key
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignRight
                        text: line.modelData.value
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: MStyles.ui(MSizes.textBody, 600)
                        color: MColors.text
                    }
                }
            }
        }
    }
}
