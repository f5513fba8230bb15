import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The application picker: a sheet that rises to 75 % of the window and can be dragged up to 92 %,
// with a search field and one check row per Start-menu application. Ticked applications go direct.
Popup {
    id: sheet
    property AppPickerModel picker
    // The share of the window the sheet takes: 0.75 when it opens, up to 0.92 by dragging.
    property real share: 0.75

    // Only while open (a closed popup's layouts are never polished; see PlanSheet).
    width: visible && parent ? Math.min(parent.width, 640) : 420
    height: (visible && parent ? parent.height : 760) * share
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true
    // Holds the focus while open, so Escape closes the sheet and not the page under it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    onAboutToShow: {
        share = 0.75
        if (picker)
            picker.sheetOpen = true
    }
    onClosed: if (picker) picker.sheetOpen = false
    // The user came to find an application: the keys go to the search.
    onOpened: search.forceActiveFocus(Qt.TabFocusReason)

    Overlay.modal: Rectangle {
        color: MColors.alpha(MColors.ink, 0.6)
    }

    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 20
            radius: MSizes.radiusSheet
            color: MColors.card
            border.width: 1
            border.color: MColors.hairline
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        // The handle: dragging it up lets the sheet grow, dragging it far down closes it.
        Item {
            objectName: "pickerHandle"
            Layout.fillWidth: true
            implicitHeight: 22
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: MColors.alpha(MColors.mint, 0.5)
            }
            DragHandler {
                id: drag
                target: null
                property real startShare: 0.75
                onActiveChanged: {
                    if (active) {
                        startShare = sheet.share
                    } else if (sheet.share < 0.5) {
                        sheet.close()
                    }
                }
                onTranslationChanged: {
                    if (active && sheet.parent)
                        sheet.share = Math.max(0.3, Math.min(0.92, startShare - translation.y / sheet.parent.height))
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.leftMargin: MSizes.space4xl
            Layout.rightMargin: MSizes.space4xl
            text: Texts.t("route.pickerTitle")
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textButton, 700)
            color: MColors.gold
        }

        ScreenField {
            id: search
            objectName: "pickerSearch"
            Layout.fillWidth: true
            Layout.leftMargin: MSizes.space4xl
            Layout.rightMargin: MSizes.space4xl
            Layout.topMargin: MSizes.spaceXl
            leftPadding: 38
            hint: Texts.t("route.search")
            text: sheet.picker ? sheet.picker.search : ""
            onTextEdited: if (sheet.picker) sheet.picker.search = text
            MIcon {
                anchors.left: parent.left
                anchors.leftMargin: MSizes.spaceXl
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: MColors.mint
                size: 17
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "pickerError"
            Layout.fillWidth: true
            Layout.leftMargin: MSizes.space4xl
            Layout.rightMargin: MSizes.space4xl
            Layout.topMargin: MSizes.spaceL
            visible: text !== ""
            text: sheet.picker ? sheet.picker.error : ""
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textSmall)
            color: MColors.warn
        }

        ListView {
            id: apps
            objectName: "pickerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: MSizes.spaceM
            clip: true
            model: sheet.picker
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: MFocusTap {
                id: appRow
                required property int index
                required property string title
                required property string appId
                required property bool checked
                objectName: "pickerRow"
                width: ListView.view.width
                height: 58
                onTapped: sheet.picker.toggle(index)
                Accessible.role: Accessible.CheckBox
                Accessible.checked: checked
                Accessible.name: title
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: MSizes.space4xl
                    anchors.rightMargin: MSizes.space4xl
                    spacing: MSizes.space2xl
                    Rectangle {
                        implicitWidth: 20
                        implicitHeight: 20
                        radius: 5
                        color: appRow.checked ? MColors.gold : "transparent"
                        border.width: appRow.checked ? 0 : 1.5
                        border.color: MColors.mint
                        // The check mark as two strokes: rows come and go with every letter typed.
                        Rectangle {
                            visible: appRow.checked
                            x: 4
                            y: 10
                            width: 6
                            height: 2
                            radius: 1
                            rotation: 45
                            antialiasing: true
                            color: MColors.ink
                        }
                        Rectangle {
                            visible: appRow.checked
                            x: 6.5
                            y: 8.5
                            width: 11
                            height: 2
                            radius: 1
                            rotation: -50
                            antialiasing: true
                            color: MColors.ink
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: MSizes.space2xs
                        Text {
                            Layout.fillWidth: true
                            text: appRow.title
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font: MStyles.ui(MSizes.textBody)
                            color: MColors.text
                        }
                        // The Start menu shows names only; the identifier is what is stored, not shown.
                        Text {
                            Layout.fillWidth: true
                            visible: appRow.title === "" || appRow.title === appRow.appId
                            text: appRow.appId
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideMiddle
                            font: MStyles.ui(MSizes.textMicro)
                            color: MColors.mint
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: appRow.tapped()
                }
            }
        }
    }
}
