import QtQuick
import QtQuick.Controls
import Mirvalo

// The support message: up to four lines in view, then it scrolls. It takes at most the model's
// `maxLength` characters: typing stops there, a paste brings only what fits (a megabyte on the
// clipboard never reaches the layout), and a counter shows how close the limit is.
Column {
    id: root
    required property SupportModel model
    readonly property alias input: area
    // Alt+Left or the back key: the page's back navigation, not a cursor move.
    signal backRequested()
    spacing: MSizes.spaceS

    ScrollView {
        id: scroll
        width: parent.width
        // Four lines of text and the padding.
        height: Math.min(area.implicitHeight, 4 * 21 + area.topPadding + area.bottomPadding)
        background: Rectangle {
            radius: MSizes.radiusField
            color: MColors.bg2
            border.width: 1
            border.color: area.activeFocus ? MColors.gold : MColors.hairline
        }

        TextArea {
            id: area
            objectName: "supportInput"
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font: MStyles.ui(MSizes.textBody)
            color: MColors.text
            selectionColor: MColors.alpha(MColors.gold, 0.4)
            selectedTextColor: MColors.text
            placeholderText: Texts.t("support.hint")
            placeholderTextColor: MColors.mint
            leftPadding: MSizes.space2xl
            rightPadding: MSizes.space2xl
            topPadding: MSizes.spaceXl
            bottomPadding: MSizes.spaceXl
            background: null
            Accessible.name: Texts.t("support.hint")

            Component.onCompleted: text = root.model.message
            // Tab moves on to the send button rather than typing a tab into the message.
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            onTextChanged: root.model.message = text

            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier) || event.key === Qt.Key_Back) {
                    event.accepted = true
                    root.backRequested()
                    return
                }
                if (event.matches(StandardKey.Paste)) {
                    event.accepted = true
                    const selected = area.selectionEnd - area.selectionStart
                    const piece = root.model.pasteFit(root.model.maxLength - area.length + selected)
                    if (piece.length > 0) {
                        area.remove(area.selectionStart, area.selectionEnd)
                        area.insert(area.cursorPosition, piece)
                    }
                    return
                }
                // Full: a character or a line break goes nowhere (editing keys still work).
                const c = event.text.length > 0 ? event.text.charCodeAt(0) : 0
                const adds = (c >= 32 && c !== 127) || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                // Shortcuts may carry their letter as text; they add nothing.
                const shortcut = event.matches(StandardKey.SelectAll) || event.matches(StandardKey.Copy)
                                 || event.matches(StandardKey.Cut) || event.matches(StandardKey.Undo)
                                 || event.matches(StandardKey.Redo)
                if (adds && !shortcut && area.length >= root.model.maxLength
                        && area.selectionStart === area.selectionEnd)
                    event.accepted = true
            }
        }
    }

    Connections {
        target: root.model
        function onMessageChanged() {
            if (area.text !== root.model.message)
                area.text = root.model.message
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "supportCounter"
        width: parent.width
        visible: area.length >= root.model.maxLength * 0.9
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WordWrap
        text: root.model.atLimit
              ? Texts.t("support.limit", { n: root.model.maxLength.toLocaleString(Qt.locale(Texts.code), "f", 0) })
              : area.length + " / " + root.model.maxLength
        font: MStyles.ui(MSizes.textMicro)
        color: root.model.atLimit ? MColors.warn : MColors.mint
    }
}
