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

    function confirm() {
        picker.close()
        picker.chosen(hours.currentIndex * 60 + mins.currentIndex)
    }

    function openAt(value) {
        picker.minutes = value
        hours.currentIndex = Math.floor(value / 60)
        mins.currentIndex = value % 60
        picker.open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Only while open (a closed popup's layouts are never polished; see PlanSheet).
    width: visible && parent ? Math.min(parent.width - MSizes.dialogEdgeRoom, 320) : 300
    modal: true
    // Holds the focus while open, so Escape closes the picker and nothing under it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: MSizes.space4xl
    onOpened: hours.forceActiveFocus(Qt.TabFocusReason)

    Overlay.modal: Rectangle {
        color: MColors.alpha(MColors.ink, 0.6)
    }
    background: Rectangle {
        radius: 16
        color: MColors.card
        border.width: 1
        border.color: MColors.hairline
    }

    // One wheel: the arrows, the mouse wheel, a click on a value and typed digits choose; Enter
    // confirms the picker. The wheel itself takes the focus and is what a screen reader reads, a
    // spin box with its value (the toolkit would read a bare tumbler as nothing in particular).
    component Wheel: Item {
        id: wheel
        property alias model: tumbler.model
        property alias currentIndex: tumbler.currentIndex
        readonly property alias count: tumbler.count
        // For the reader: the value and its range.
        readonly property int value: currentIndex
        readonly property int from: 0
        readonly property int to: count - 1
        // The digits typed so far, for a two-digit value.
        property string typed: ""
        implicitWidth: 72
        implicitHeight: 190
        activeFocusOnTab: true
        function step(by) {
            wheel.currentIndex = (wheel.currentIndex + by + wheel.count) % wheel.count
        }
        Keys.onUpPressed: wheel.step(-1)
        Keys.onDownPressed: wheel.step(1)
        Keys.onReturnPressed: picker.confirm()
        Keys.onEnterPressed: picker.confirm()
        Keys.onPressed: (event) => {
            if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
                const digit = String(event.key - Qt.Key_0)
                let next = (wheel.typed + digit).slice(-2)
                if (parseInt(next) >= wheel.count)
                    next = digit
                wheel.typed = next
                wheel.currentIndex = parseInt(next)
                typedReset.restart()
                event.accepted = true
            }
        }
        onActiveFocusChanged: typed = ""
        Timer {
            id: typedReset
            interval: 1200
            onTriggered: wheel.typed = ""
        }
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => wheel.step(event.angleDelta.y > 0 ? -1 : 1)
        }
        Accessible.role: Accessible.SpinBox
        Accessible.focusable: true
        Accessible.onIncreaseAction: wheel.step(1)
        Accessible.onDecreaseAction: wheel.step(-1)
        MFocusRing { targetRadius: MSizes.radiusField }
        Tumbler {
            id: tumbler
            anchors.fill: parent
            visibleItemCount: 5
            wrap: true
            focusPolicy: Qt.NoFocus
            activeFocusOnTab: false
            // The wheel around it speaks for it.
            Accessible.ignored: true
            delegate: Component {
                Text {
                    id: valueText
                    textFormat: Text.PlainText
                    required property int index
                    TapHandler { onTapped: valueText.Tumbler.tumbler.currentIndex = valueText.index }
                    text: (index < 10 ? "0" : "") + index
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: MStyles.mono(index === wheel.currentIndex ? 26 : 20, index === wheel.currentIndex ? 600 : 400)
                    color: index === wheel.currentIndex ? MColors.gold : MColors.mint
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (tumbler.visibleItemCount / 2 + 0.5)
                }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: MSizes.space2xl
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: text !== ""
            text: picker.title
            font: MStyles.ui(MSizes.textButton, 600)
            color: MColors.text
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 190
            Rectangle {
                anchors.centerIn: parent
                width: parent.width
                height: 42
                radius: MSizes.radiusField
                color: MColors.alpha(MColors.gold, 0.12)
            }
            RowLayout {
                anchors.centerIn: parent
                spacing: MSizes.spaceS
                Wheel {
                    id: hours
                    objectName: "timeHours"
                    Accessible.name: Texts.t("pc.timeHours")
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
                    Accessible.name: Texts.t("pc.timeMinutes")
                    model: 60
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: MSizes.spaceL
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
                onTapped: picker.confirm()
            }
        }
    }
}
