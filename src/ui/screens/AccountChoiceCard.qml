import QtQuick
import QtQuick.Layouts
import Mirvalo

// A titled card of choices, one row each; the current one gold and semibold with a check mark.
MCard {
    id: card
    property string heading
    // [{value, label}]
    property var choices: []
    property string current
    property string rowPrefix
    signal chosen(string value)

    ColumnLayout {
        width: parent.width
        spacing: 0
        Text {
            Layout.fillWidth: true
            Layout.bottomMargin: MSizes.spaceXs
            text: card.heading
            textFormat: Text.PlainText
            font: MStyles.ui(MSizes.textButton, 700)
            color: MColors.text
        }
        Repeater {
            model: card.choices
            delegate: ColumnLayout {
                id: choice
                required property var modelData
                required property int index
                readonly property bool selected: modelData.value === card.current
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: choice.index > 0
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: MColors.hairline
                }
                MFocusTap {
                    objectName: card.rowPrefix + choice.modelData.value
                    Layout.fillWidth: true
                    implicitHeight: 44
                    onTapped: card.chosen(choice.modelData.value)
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: choice.modelData.label
                    Accessible.checked: choice.selected
                    RowLayout {
                        anchors.fill: parent
                        spacing: MSizes.spaceL
                        Text {
                            Layout.fillWidth: true
                            text: choice.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: MStyles.ui(MSizes.textBody, choice.selected ? 600 : 400)
                            color: choice.selected ? MColors.gold : MColors.text
                        }
                        MIcon {
                            visible: choice.selected
                            name: "check"
                            size: 18
                            color: MColors.gold
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: parent.tapped()
                    }
                }
            }
        }
    }
}
