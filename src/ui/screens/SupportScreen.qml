import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The support page: the message form (it works offline through the support queue), the FAQ and
// the other ways to reach support. Its header's back arrow, like the window's back keys, closes
// it.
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

    SupportModel {
        id: supportModel
        services: page.services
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
    // The keys go to the message, where the user came to type (the window's back keys still reach
    // the page through it). A form made after the page came gives the keys to the message then.
    readonly property Item messageField: body.item ? body.item.messageField : null
    StackView.onActivated: (page.messageField ?? page).forceActiveFocus()
    onMessageFieldChanged: {
        if (messageField && page.activeFocus && page.StackView.status === StackView.Active)
            messageField.forceActiveFocus()
    }
    // Once the page's first frame is on its way: the page opens at once with its title bar, and the
    // form and the FAQ follow a frame or two later, made between frames.
    Connections {
        id: firstFrame
        target: page.Window.window
        function onAfterAnimating() {
            firstFrame.enabled = false
            Qt.callLater(page.afterFirstFrame)
        }
    }
    function afterFirstFrame() {
        supportModel.start()
        body.setSource(Qt.resolvedUrl("SupportBody.qml"), { support: supportModel })
    }
    // A tile of the FAQ opens or closes (the screenshots use it).
    function toggleTile(index) {
        if (body.item)
            body.item.toggleTile(index)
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
                spacing: MSizes.spaceS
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
                        font: MStyles.ui(MSizes.textLead, 700)
                        color: MColors.gold
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: Texts.t("support.subtitle")
                        font: MStyles.ui(MSizes.textMicro)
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

        Loader {
            id: body
            objectName: "supportBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            asynchronous: true
        }
    }
    Connections {
        target: body.item
        ignoreUnknownSignals: true
        function onBack() { page.back() }
    }
}
