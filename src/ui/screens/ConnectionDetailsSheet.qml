import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The connection details: rises from the bottom over the home screen. The tunnel's verified exit,
// the entry point, how long it has been up, this session's traffic and the ping, each copyable;
// "Check my connection" runs the self-test; the timeline is a page of its own inside the sheet.
// Escape closes the timeline first, then the sheet; the focus returns to `opener`.
Popup {
    id: sheet
    property ConnectionServices services
    // The selected server (MainShell's `current`), for the exit country.
    property var server: ({})
    // Where the keys go back to once the sheet has closed.
    property Item opener: null
    // The page on show: the details, or the timeline over them.
    property bool timelineShown: false
    // Whether its texture is mipmapped (while the ring turns, as the home screen's still parts).
    property bool mipmap: false
    // A result line for the shell's message bar.
    signal notice(string text)

    function openTimeline() { timelineShown = true }
    function roleColor(role) {
        switch (role) {
        case "red": return MColors.red
        case "warn": return MColors.warn
        case "green": return MColors.green
        default: return MColors.mint
        }
    }

    // Only an open sheet follows the window (a closed popup is never laid out, see PlanSheet).
    width: visible && parent ? Math.min(parent.width, 560) : 420
    height: visible && parent ? Math.min(parent.height - MSizes.space5xl, 720) : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    // Escape over the timeline goes back to the details (below); over the details it closes.
    closePolicy: timelineShown ? Popup.CloseOnPressOutside : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    onClosed: {
        timelineShown = false
        if (opener)
            opener.forceActiveFocus(Qt.OtherFocusReason)
    }

    Overlay.modal: Rectangle {
        color: MColors.alpha(MColors.ink, 0.6)
    }
    enter: Transition {
        enabled: Motion.enabled
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    // The sheet and its content are one texture, drawn again only when a row changes: the ring
    // under it redraws the window on every frame of its loop (as the home screen's still layers).
    background: null
    contentItem: Item {
        layer.enabled: true
        layer.mipmap: sheet.mipmap
        // Only the top corners are rounded: the lower ones lie below the sheet's edge.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + MSizes.space4xl
                radius: MSizes.radiusSheet
                color: MColors.card
                border.width: 1
                border.color: MColors.hairline
            }
        }
        Loader {
            anchors.fill: parent
            active: sheet.visible
            focus: true
            sourceComponent: sheetContent
        }
    }

    Component {
        id: sheetContent
        Item {
            id: content
            focus: true
            // Over the timeline Escape goes back to the details; over the details it closes the sheet.
            Keys.onEscapePressed: (event) => {
                event.accepted = sheet.timelineShown
                sheet.timelineShown = false
            }
            ConnectionDetailsModel {
                id: details
                services: sheet.services
                server: sheet.server
                lang: Texts.code
                onScreen: content.Window.visibility !== Window.Hidden
                          && content.Window.visibility !== Window.Minimized
                onNotice: (text) => sheet.notice(text)
            }
            Loader {
                anchors.fill: parent
                active: !sheet.timelineShown
                focus: active
                sourceComponent: detailsPage
                // The keys start on the page's first control (the sheet's close, the timeline's back).
                onLoaded: Qt.callLater(() => { if (item) item.focusFirst() })
            }
            Loader {
                anchors.fill: parent
                active: sheet.timelineShown
                focus: active
                sourceComponent: ConnectionTimelinePage {
                    timeline: sheet.services ? sheet.services.timeline : null
                    onBack: sheet.timelineShown = false
                    onNotice: (text) => sheet.notice(text)
                }
                onLoaded: Qt.callLater(() => { if (item) item.focusFirst() })
            }

            Component {
                id: detailsPage
                FocusScope {
                    function focusFirst() { closeButton.forceActiveFocus(Qt.TabFocusReason) }
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: MSizes.dialogPadding
                            Layout.rightMargin: MSizes.spaceXl
                            Layout.topMargin: MSizes.space4xl
                            Layout.bottomMargin: MSizes.spaceXl
                            spacing: MSizes.spaceL
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Texts.t("details.title")
                                wrapMode: Text.WordWrap
                                font: MStyles.ui(MSizes.textHeading, 700)
                                color: MColors.text
                            }
                            PressScale {
                                id: closeButton
                                objectName: "detailsClose"
                                implicitWidth: 34
                                implicitHeight: 34
                                focusRadius: MSizes.radiusField
                                Accessible.name: Texts.t("details.close")
                                onTapped: sheet.close()
                                Rectangle {
                                    anchors.fill: parent
                                    radius: MSizes.radiusField
                                    color: "transparent"
                                    border.width: 1
                                    border.color: MColors.hairline
                                    MIcon { anchors.centerIn: parent; name: "close"; color: MColors.mint; size: 18 }
                                }
                            }
                        }
                        Flickable {
                            id: flick
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            contentHeight: body.implicitHeight + MSizes.space5xl
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}
                            ColumnLayout {
                                id: body
                                x: MSizes.dialogPadding
                                width: flick.width - 2 * MSizes.dialogPadding
                                spacing: MSizes.spaceXl
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "detailsNotConnected"
                                    Layout.fillWidth: true
                                    visible: !details.connected
                                    text: Texts.t("details.notConnected")
                                    wrapMode: Text.WordWrap
                                    font: MStyles.ui(MSizes.textNote)
                                    color: MColors.warn
                                }
                                MCard {
                                    Layout.fillWidth: true
                                    ColumnLayout {
                                        width: parent.width
                                        spacing: 0
                                        Repeater {
                                            id: valueLines
                                            model: details.rows
                                            delegate: ValueRow {
                                                required property int index
                                                required property string name
                                                required property string label
                                                required property string value
                                                required property bool copyable
                                                Layout.fillWidth: true
                                                objectName: "detailsRow_" + name
                                                canCopy: copyable
                                                first: index === 0
                                                last: index === valueLines.count - 1
                                                labelText: label
                                                valueText: value
                                                onTapped: details.copy(name)
                                            }
                                        }
                                    }
                                }
                                // Side by side where both labels fit, else one above the other.
                                GridLayout {
                                    Layout.fillWidth: true
                                    columns: body.width >= 460 ? 2 : 1
                                    columnSpacing: MSizes.spaceL
                                    rowSpacing: MSizes.spaceL
                                    MButton {
                                        objectName: "detailsCheck"
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        label: details.checking ? Texts.t("details.checking") : Texts.t("details.check")
                                        active: !details.checking
                                        onTapped: details.runCheck()
                                    }
                                    MButton {
                                        objectName: "detailsTimeline"
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        outlined: true
                                        label: Texts.t("details.timeline")
                                        onTapped: sheet.openTimeline()
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "detailsCheckSummary"
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    text: details.checkSummary
                                    wrapMode: Text.WordWrap
                                    font: MStyles.ui(MSizes.textBody, 600)
                                    lineHeight: 1.3
                                    color: sheet.roleColor(details.checkRole)
                                }
                                MCard {
                                    objectName: "detailsCheckLines"
                                    Layout.fillWidth: true
                                    visible: checkLines.count > 0
                                    ColumnLayout {
                                        width: parent.width
                                        spacing: 0
                                        Repeater {
                                            id: checkLines
                                            model: details.checkRows
                                            delegate: ValueRow {
                                                required property int index
                                                required property string label
                                                required property string value
                                                required property string sub
                                                required property string colorRole
                                                required property string verdict
                                                Layout.fillWidth: true
                                                objectName: "detailsCheckRow_" + index
                                                first: index === 0
                                                last: index === checkLines.count - 1
                                                labelText: label
                                                valueText: value
                                                subText: sub
                                                verdictText: verdict
                                                verdictColor: sheet.roleColor(colorRole)
                                                onTapped: details.copyCheck(index)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // One line of values: the label over the value (and a line under it), a verdict or a copy mark
    // at the right. A tap, Enter or Space copies the value.
    component ValueRow: MFocusTap {
        id: line
        property bool first: false
        property bool last: false
        property bool canCopy: true
        property string labelText
        property string valueText
        property string subText
        property string verdictText
        property color verdictColor: MColors.mint
        implicitHeight: lineColumn.implicitHeight + (first ? 0 : MSizes.spaceXl + 1) + (last ? 0 : MSizes.spaceXl)
        focusRadius: MSizes.radiusField
        Accessible.name: labelText + ": " + valueText + (verdictText !== "" ? ", " + verdictText : "")
        Accessible.description: canCopy ? Texts.t("details.copy", { what: labelText }) : ""
        activeFocusOnTab: canCopy
        Rectangle {
            visible: !line.first
            width: parent.width
            height: 1
            color: MColors.hairline
        }
        RowLayout {
            id: lineColumn
            y: line.first ? 0 : MSizes.spaceXl + 1
            width: parent.width
            spacing: MSizes.spaceL
            ColumnLayout {
                Layout.fillWidth: true
                spacing: MSizes.space2xs
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: line.labelText
                    elide: Text.ElideRight
                    font: MStyles.ui(MSizes.textCaption)
                    color: MColors.mint
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: line.valueText
                    wrapMode: Text.WrapAnywhere
                    font: MStyles.ui(MSizes.textEmphasis, 600)
                    color: MColors.text
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    visible: line.subText !== ""
                    text: line.subText
                    wrapMode: Text.WrapAnywhere
                    font: MStyles.ui(MSizes.textCaption)
                    color: MColors.mint
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: line.verdictText !== ""
                Layout.alignment: Qt.AlignVCenter
                text: line.verdictText
                font: MStyles.ui(MSizes.textSmall, 700)
                color: line.verdictColor
            }
            MIcon {
                Layout.alignment: Qt.AlignVCenter
                visible: line.canCopy
                name: "copy"
                color: MColors.gold
                size: 16
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: line.canCopy
            onClicked: line.tapped()
        }
    }
}
