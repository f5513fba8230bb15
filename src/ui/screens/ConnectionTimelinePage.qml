import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The connection timeline inside the details sheet: the steps of the session in force and of the
// last few, each with its local time, its duration and its outcome; "Copy for support" copies it
// with the journal's redaction.
FocusScope {
    id: page
    property ConnectionTimelineModel timeline
    signal back()
    signal notice(string text)

    function focusFirst() { backButton.forceActiveFocus(Qt.TabFocusReason) }

    Binding {
        target: page.timeline
        when: page.timeline !== null
        property: "lang"
        value: Texts.code
        restoreMode: Binding.RestoreNone
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: MSizes.spaceXl
            Layout.rightMargin: MSizes.dialogPadding
            Layout.topMargin: MSizes.space4xl
            Layout.bottomMargin: MSizes.spaceXl
            spacing: MSizes.spaceL
            PressScale {
                id: backButton
                objectName: "timelineBack"
                implicitWidth: 34
                implicitHeight: 34
                focusRadius: MSizes.radiusField
                Accessible.name: Texts.t("details.back")
                onTapped: page.back()
                Rectangle {
                    anchors.fill: parent
                    radius: MSizes.radiusField
                    color: "transparent"
                    border.width: 1
                    border.color: MColors.hairline
                    MIcon { anchors.centerIn: parent; name: "back"; color: MColors.mint; size: 18 }
                }
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Texts.t("timeline.title")
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textHeading, 700)
                color: MColors.text
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "timelineEmpty"
            Layout.fillWidth: true
            Layout.leftMargin: MSizes.dialogPadding
            Layout.rightMargin: MSizes.dialogPadding
            visible: !page.timeline || page.timeline.count === 0
            text: Texts.t("timeline.empty")
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote)
            color: MColors.mint
        }
        ListView {
            id: list
            objectName: "timelineList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.timeline
            ScrollBar.vertical: ScrollBar {}
            // A Tab stop: the arrows walk the steps, the current one framed while the list has the keys.
            activeFocusOnTab: count > 0
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            highlight: Rectangle {
                visible: list.activeFocus
                radius: MSizes.radiusField
                color: "transparent"
                border.width: 2
                border.color: MColors.gold
            }
            Accessible.role: Accessible.List
            Accessible.name: Texts.t("timeline.title")
            delegate: Column {
                id: step
                required property int index
                required property string time
                required property string text
                required property string reason
                required property string detail
                required property string duration
                required property bool ok
                required property bool sessionStart
                required property bool current
                x: MSizes.dialogPadding
                width: list.width - 2 * MSizes.dialogPadding
                spacing: 0
                Accessible.role: Accessible.ListItem
                Accessible.name: time + " " + text + (detail !== "" ? " " + detail : "") + ", "
                                 + (ok ? Texts.t("timeline.ok") : Texts.t("timeline.notOk"))
                                 + (duration !== "" ? ", " + duration : "") + (reason !== "" ? ". " + reason : "")
                Text {
                    textFormat: Text.PlainText
                    visible: step.sessionStart
                    width: parent.width
                    topPadding: step.index > 0 ? MSizes.space4xl : 0
                    bottomPadding: MSizes.spaceM
                    text: Texts.t("timeline.session", { time: step.time })
                          + (step.current ? " · " + Texts.t("timeline.current") : "")
                    font: MStyles.ui(MSizes.textCaption, 700)
                    color: step.current ? MColors.gold : MColors.mint
                }
                RowLayout {
                    width: parent.width
                    spacing: MSizes.spaceL
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: MSizes.spaceM
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: step.ok ? MColors.green : MColors.red
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: MSizes.space2xs
                        text: step.time
                        font: MStyles.mono(MSizes.textCaption)
                        color: MColors.mint
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: MSizes.space2xs
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: step.text + (step.detail !== "" ? "  " + step.detail : "")
                            wrapMode: Text.WrapAnywhere
                            font: MStyles.ui(MSizes.textBody, 600)
                            color: step.ok ? MColors.text : MColors.red
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            visible: step.reason !== ""
                            text: step.reason
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textCaption)
                            color: MColors.mint
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: MSizes.space2xs
                        visible: step.duration !== ""
                        text: step.duration
                        font: MStyles.mono(MSizes.textCaption)
                        color: MColors.mint
                    }
                }
                Item { width: 1; height: MSizes.spaceL }
            }
        }
        MButton {
            objectName: "timelineCopy"
            Layout.fillWidth: true
            Layout.margins: MSizes.dialogPadding
            outlined: true
            active: !!page.timeline && page.timeline.count > 0
            label: Texts.t("timeline.copy")
            onTapped: {
                page.timeline.copyForSupport()
                page.notice(Texts.t("timeline.copied"))
            }
        }
    }
}
