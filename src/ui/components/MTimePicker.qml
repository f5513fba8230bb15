import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// A 24-hour time picker in a dialog: two wheels (hours 00–23, minutes 00–59) preset to the current
// value. OK hands back hour × 60 + minute; cancelling changes nothing.
Popup {
    id: picker
    // Minutes after midnight to start from.
    property int minutes: 0
    property string title
    signal chosen(int minutes)

    function openAt(value) {
        picker.minutes = value
        hours.currentIndex = Math.floor(value / 60)
        mins.currentIndex = value % 60
        picker.open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Only while open (a closed popup's layouts are never polished; see PlanSheet).
    width: visible && parent ? Math.min(parent.width - 48, 320) : 300
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20

    Overlay.modal: Rectangle {
        color: MColors.alpha(MColors.ink, 0.6)
    }
    background: Rectangle {
        radius: 16
        color: MColors.card
        border.width: 1
        border.color: MColors.hairline
    }

    component Wheel: Tumbler {
        id: wheel
        visibleItemCount: 5
        implicitWidth: 72
        implicitHeight: 190
        delegate: Component {
            Text {
                textFormat: Text.PlainText
                required property int index
                text: (index < 10 ? "0" : "") + index
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: MStyles.mono(index === wheel.currentIndex ? 26 : 20, index === wheel.currentIndex ? 600 : 400)
                color: index === wheel.currentIndex ? MColors.gold : MColors.mint
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2 + 0.5)
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: text !== ""
            text: picker.title
            font: MStyles.ui(15, 600)
            color: MColors.text
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 190
            Rectangle {
                anchors.centerIn: parent
                width: parent.width
                height: 42
                radius: 10
                color: MColors.alpha(MColors.gold, 0.12)
            }
            RowLayout {
                anchors.centerIn: parent
                spacing: 6
                Wheel {
                    id: hours
                    objectName: "timeHours"
                    model: 24
                }
                Text {
                    textFormat: Text.PlainText
                    text: ":"
                    font: MStyles.mono(26, 600)
                    color: MColors.gold
                }
                Wheel {
                    id: mins
                    objectName: "timeMinutes"
                    model: 60
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            MButton {
                objectName: "timeCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                outlined: true
                label: Texts.t("acct.cancel")
                onTapped: picker.close()
            }
            MButton {
                objectName: "timeOk"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: Texts.t("pc.timeDone")
                onTapped: {
                    picker.close()
                    picker.chosen(hours.currentIndex * 60 + mins.currentIndex)
                }
            }
        }
    }
}
