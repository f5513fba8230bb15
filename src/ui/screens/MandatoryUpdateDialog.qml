import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The update this version cannot go on without: no Escape, back or tap outside closes it. "Update"
// downloads and installs; while it runs, the percentage shows and the button waits.
MDialog {
    id: dialog
    // The root's UpdatePrompt.
    property QtObject prompt
    // Its turn among the root's dialogs: one shows at a time.
    property bool turn: true
    readonly property bool wanted: !!prompt && prompt.mandatoryOpen && turn
    readonly property bool downloading: !!prompt && prompt.downloading

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    closePolicy: Popup.NoAutoClose
    title: Texts.t("update.mandatoryTitle")
    // The path actually taken: the client downloads and installs by itself; only after a failed
    // run, which opens the release page, does the text send the user to the browser.
    text: !prompt ? "" : prompt.installing ? Texts.t("update.installing") + "\n\n" + Texts.t("update.winExit")
        : downloading ? Texts.t("update.downloading", { pct: prompt.percent })
        : prompt.browserPath ? Texts.t("update.mandatoryBody")
        : Texts.t("update.mandatoryAuto")
    onOpened: updateButton.forceActiveFocus()

    // The release page the system could not open: with it the buttons stack, so it takes the width.
    MLinkCopy {
        objectName: "mandatoryUpdateCopy"
        Layout.fillWidth: dialog.stacked
        fallback: dialog.prompt ? dialog.prompt.unopened : null
    }
    MButton {
        id: updateButton
        objectName: "mandatoryUpdate"
        Layout.fillWidth: dialog.stacked
        active: !dialog.downloading && !(dialog.prompt && dialog.prompt.installing)
        opacity: active ? 1 : 0.5
        label: Texts.t("update.update")
        onTapped: dialog.prompt.updateMandatory()
    }
}
