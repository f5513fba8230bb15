import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The support page below its title bar: the message form, the FAQ and the other ways, as one list,
// so that a long FAQ costs only the tiles in view. The page loads it between frames.
Item {
    id: supportBody
    required property SupportModel support
    // The back keys pressed in the input (which would otherwise move its cursor).
    signal back()
    // The message's field, which takes the keys when the page opens.
    property Item messageField: null

    readonly property real side: width < 400 ? 16 : 20
    readonly property real columnWidth: Math.min(width - 2 * side, 560)
    // Tiles open by index; a new FAQ starts closed.
    property var openTiles: ({})
    // Tiles made after the entrance show at once.
    property bool entered: false

    Connections {
        target: supportBody.support
        function onFaqChanged() { supportBody.openTiles = ({}) }
    }
    Component.onCompleted: enteredTimer.start()
    Timer {
        id: enteredTimer
        interval: 8 * 40 + 420
        onTriggered: supportBody.entered = true
    }

    function toggleTile(index) {
        const next = Object.assign({}, openTiles)
        next[index] = !next[index]
        openTiles = next
    }

    ListView {
        id: list
        objectName: "supportList"
        anchors.fill: parent
        clip: true
        spacing: MSizes.spaceM
        topMargin: 20
        bottomMargin: 28
        boundsBehavior: Flickable.StopAtBounds
        model: supportBody.support.faq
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
                x: (list.width - supportBody.columnWidth) / 2
                width: supportBody.columnWidth
                delay: Math.min(slot.index, 8) * 40
                animate: Motion.enabled && !supportBody.entered
                FaqTile {
                    objectName: "faqTile" + slot.index
                    width: supportBody.columnWidth
                    question: slot.modelData.q
                    answer: slot.modelData.a
                    open: !!supportBody.openTiles[slot.index]
                    onToggled: supportBody.toggleTile(slot.index)
                }
            }
        }
    }

    // An upper-case gold heading of a section.
    component SectionLabel: Text {
        textFormat: Text.PlainText
        readonly property font base: MStyles.ui(MSizes.textMicro, 600)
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
                x: (list.width - supportBody.columnWidth) / 2
                width: supportBody.columnWidth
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
                            Layout.topMargin: MSizes.spaceM
                            text: Texts.t("support.describe")
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textSmall)
                            lineHeight: 1.4
                            color: MColors.mint
                        }
                        SupportInput {
                            Layout.fillWidth: true
                            Component.onCompleted: supportBody.messageField = input
                            Layout.topMargin: MSizes.space2xl
                            model: supportBody.support
                            onBackRequested: supportBody.back()
                        }
                        SignInCta {
                            Layout.fillWidth: true
                            Layout.topMargin: MSizes.spaceXl
                            buttonObjectName: "supportSend"
                            label: Texts.t("support.send")
                            busy: supportBody.support.sending
                            onClicked: supportBody.support.send()
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "supportNotice"
                            Layout.fillWidth: true
                            Layout.topMargin: MSizes.spaceL
                            visible: supportBody.support.notice !== ""
                            text: supportBody.support.notice
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textCaption)
                            color: supportBody.support.noticeFailed ? MColors.red : MColors.green
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "supportQueued"
                            Layout.fillWidth: true
                            Layout.topMargin: MSizes.spaceM
                            visible: supportBody.support.queued > 0
                            text: Texts.t("support.queued", { n: supportBody.support.queued })
                            wrapMode: Text.WordWrap
                            font: MStyles.ui(MSizes.textMicro)
                            color: MColors.mint
                        }
                    }
                }
                SectionLabel {
                    Layout.topMargin: MSizes.space5xl
                    Layout.bottomMargin: MSizes.spaceXs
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
                x: (list.width - supportBody.columnWidth) / 2
                y: 16
                width: supportBody.columnWidth
                spacing: MSizes.spaceL
                SectionLabel {
                    Layout.topMargin: MSizes.spaceM
                    text: Texts.t("support.otherWays")
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: MSizes.spaceL
                    OtherWay {
                        objectName: "supportTelegram"
                        label: "Telegram"
                        mark: Component { TelegramLogo { size: 15 } }
                        onTapped: supportBody.support.openTelegram()
                    }
                    OtherWay {
                        objectName: "supportEmail"
                        label: "Email"
                        mark: Component {
                            Text {
                                textFormat: Text.PlainText
                                text: "✉"
                                font: MStyles.ui(MSizes.textButton)
                                color: MColors.mint
                            }
                        }
                        onTapped: supportBody.support.openEmail()
                    }
                }
                MLinkCopy {
                    objectName: "supportBotCopy"
                    Layout.fillWidth: true
                    fallback: supportBody.support.unopened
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
            radius: MSizes.radiusCard
            color: "transparent"
            border.width: 1
            border.color: MColors.alpha(MColors.gold, 0.2)
            Row {
                anchors.centerIn: parent
                spacing: MSizes.spaceM
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: way.mark
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: way.label
                    font: MStyles.ui(MSizes.textBody, 600)
                    color: MColors.mint
                }
            }
        }
    }
}
