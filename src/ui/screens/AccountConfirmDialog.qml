import QtQuick
import QtQuick.Layouts
import Mirvalo

// A confirmation a model asks for (`source.confirm`: {title, text, action, danger}); the answer goes
// back through `source.answerConfirm`. Escape is the same as Cancel.
MDialog {
    id: dialog
    property AccountCardModel source: null
    readonly property var ask: source ? source.confirm : ({})
    property bool answered: false

    title: ask.title ?? ""
    text: ask.text ?? ""
    onAskChanged: {
        if (ask.title !== undefined) {
            answered = false
            open()
        } else {
            close()
        }
    }
    onClosed: if (!answered && source && source.confirm.title !== undefined) source.answerConfirm(false)

    // A risky action is never one Enter away.
    initialFocus: ask.danger === true ? cancelButton : null

    MButton {
        id: cancelButton
        objectName: "acctConfirmCancel"
        Layout.fillWidth: dialog.stacked
        outlined: true
        label: Texts.t("acct.cancel")
        onTapped: {
            dialog.answered = true
            dialog.source.answerConfirm(false)
        }
    }
    MButton {
        objectName: "acctConfirmOk"
        Layout.fillWidth: dialog.stacked
        label: dialog.ask.action ?? ""
        fill: dialog.ask.danger === true ? MColors.red : null
        onTapped: {
            dialog.answered = true
            dialog.source.answerConfirm(true)
        }
    }
}
