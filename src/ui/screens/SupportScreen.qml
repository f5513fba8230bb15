import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The support page: the message form (it works offline through the support queue), the FAQ and
// the other ways to reach support. Its header's back arrow, like the window's back keys, closes
// it. The FAQ is a list, so a long one costs only the tiles in view.
Item {
    id: page
    property SupportServices services
    readonly property alias model: supportModel
    // Asks before a typed message is left unsent, by any route of the window's back navigation.
    readonly property alias leaveAsk: leaveAsk
    // The header's back arrow, and the back keys pressed in the input (which would otherwise move
    // its cursor).
    signal back()

    readonly property real side: width < 400 ? 16 : 20
    readonly property real columnWidth: Math.min(width - 2 * side, 560)
    // Tiles open by index; a new FAQ starts closed.
    property var openTiles: ({})
    // Tiles made after the entrance show at once.
    property bool entered: false

    SupportModel {
        id: supportModel
        services: page.services
        onFaqChanged: page.openTiles = ({})
        // The send the question asked for ended: sent or queued leaves, a failure stays.
        onSendingChanged: {
            if (!sending)
                unsaved ? leaveAsk.saveFailed() : leaveAsk.saved()
        }
    }
    LeaveAskDialog {
        id: leaveAsk
        objectName: "leaveAsk"
        unsaved: supportModel.unsaved
        title: Texts.t("leave.draftTitle")
        text: Texts.t("leave.draftBody")
        saveLabel: Texts.t("support.send")
        discardLabel: Texts.t("leave.discardDraft")
        onSaveRequested: {
            supportModel.send()
            if (!supportModel.sending)
                leaveAsk.saveFailed()
        }
    }
    Component.onCompleted: {
        supportModel.start()
        enteredTimer.start()
    }
    // The keys go to the message, where the user came to type (the window's back keys still reach
    // the page through it).
    property Item messageField: null
    StackView.onActivated: (page.messageField ?? page).forceActiveFocus()
    Timer {
        id: enteredTimer
        interval: 8 * 40 + 420
        onTriggered: page.entered = true
    }

    function toggleTile(index) {
        const next = Object.assign({}, openTiles)
        next[index] = !next[index]
        openTiles = next
    }

    MQuietBackground { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 64
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: page.side - 10
                anchors.rightMargin: page.side
                spacing: 6
                PageBackButton {
                    onBack: page.back()
                }
                MLogo { size: 30 }
                Column {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        textFormat: Text.PlainText
                        objectName: "supportTitle"
                        width: parent.width
                        elide: Text.ElideRight
                        text: Texts.t("support.title")
                        font: MStyles.ui(16, 700)
                        color: MColors.gold
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: Texts.t("support.subtitle")
                        font: MStyles.ui(11)
                        color: MColors.mint
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: MColors.alpha(MColors.gold, 0.15)
            }
        }

        ListView {
            id: list
            objectName: "supportList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            topMargin: 20
            bottomMargin: 28
            boundsBehavior: Flickable.StopAtBounds
            model: supportModel.faq
            // A list keeps its first question in place when the header above it grows (a result
            // line under the form): at the top, the page stays at the top instead.
            property bool atTop: true
            property bool pinning: false
            onContentYChanged: if (!pinning) atTop = contentY <= originY - topMargin + 0.5
            onOriginYChanged: {
                if (atTop) {
                    pinning = true
                    contentY = originY - topMargin
                    pinning = false
                }
            }
            header: headerBlock
            footer: footerBlock
            delegate: Item {
                id: slot
                required property var modelData
                required property int index
                width: list.width
                implicitHeight: appear.implicitHeight
                Appear {
                    id: appear
                    x: (list.width - page.columnWidth) / 2
                    width: page.columnWidth
                    delay: Math.min(slot.index, 8) * 40
                    animate: Motion.enabled && !page.entered
                    FaqTile {
                        objectName: "faqTile" + slot.index
                        width: page.columnWidth
                        question: slot.modelData.q
                        answer: slot.modelData.a
                        open: !!page.openTiles[slot.index]
                        onToggled: page.toggleTile(slot.index)
                    }
                }
            }
        }
    }

    // An upper-case gold heading of a section.
    component SectionLabel: Text {
        textFormat: Text.PlainText
        readonly property font base: MStyles.ui(11, 600)
        font.family: base.family
        font.pixelSize: base.pixelSize
        font.weight: base.weight
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.6
        color: MColors.gold
    }

    Component {
        id: headerBlock
        Item {
            width: list.width
            implicitHeight: headerColumn.implicitHeight + 8
            ColumnLayout {
                id: headerColumn
                x: (list.width - page.columnWidth) / 2
                width: page.columnWidth
                spacing: 0

                MCard {
                    objectName: "supportCard"
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: 0
                        Text {
                            textFormat: Text.PlainText
                            text: Texts.t("support.writeUs")
                            font: MStyles.eyebrow()
                            color: MColors.gold
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            text: Texts.t("support.describe")
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(13)
                            lineHeight: 1.4
                            color: MColors.mint
                        }
                        SupportInput {
                            Layout.fillWidth: true
                            Component.onCompleted: page.messageField = input
                            Layout.topMargin: 14
                            model: supportModel
                            onBackRequested: page.back()
                        }
                        SignInCta {
                            Layout.fillWidth: true
                            Layout.topMargin: 12
                            buttonObjectName: "supportSend"
                            label: Texts.t("support.send")
                            busy: supportModel.sending
                            onClicked: supportModel.send()
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "supportNotice"
                            Layout.fillWidth: true
                            Layout.topMargin: 10
                            visible: supportModel.notice !== ""
                            text: supportModel.notice
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(12)
                            color: supportModel.noticeFailed ? MColors.red : MColors.green
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "supportQueued"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            visible: supportModel.queued > 0
                            text: Texts.t("support.queued", { n: supportModel.queued })
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(11)
                            color: MColors.mint
                        }
                    }
                }
                SectionLabel {
                    Layout.topMargin: 24
                    Layout.bottomMargin: 4
                    text: Texts.t("support.faq")
                }
            }
        }
    }

    Component {
        id: footerBlock
        Item {
            width: list.width
            implicitHeight: footerColumn.implicitHeight + 16
            ColumnLayout {
                id: footerColumn
                x: (list.width - page.columnWidth) / 2
                y: 16
                width: page.columnWidth
                spacing: 10
                SectionLabel {
                    Layout.topMargin: 8
                    text: Texts.t("support.otherWays")
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    OtherWay {
                        objectName: "supportTelegram"
                        label: "Telegram"
                        mark: Component { TelegramLogo { size: 15 } }
                        onTapped: supportModel.openTelegram()
                    }
                    OtherWay {
                        objectName: "supportEmail"
                        label: "Email"
                        mark: Component {
                            Text {
                                textFormat: Text.PlainText
                                text: "✉"
                                font: MStyles.ui(15)
                                color: MColors.mint
                            }
                        }
                        onTapped: supportModel.openEmail()
                    }
                }
                MLinkCopy {
                    objectName: "supportBotCopy"
                    Layout.fillWidth: true
                    fallback: supportModel.unopened
                }
            }
        }
    }

    // One of the two equal outlined buttons of "Other ways".
    component OtherWay: PressScale {
        id: way
        property string label
        property Component mark
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 46
        Accessible.role: Accessible.Button
        Accessible.name: label
        Rectangle {
            width: way.width
            height: way.height
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: MColors.alpha(MColors.gold, 0.2)
            Row {
                anchors.centerIn: parent
                spacing: 8
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: way.mark
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: way.label
                    font: MStyles.ui(14, 600)
                    color: MColors.mint
                }
            }
        }
    }
}
