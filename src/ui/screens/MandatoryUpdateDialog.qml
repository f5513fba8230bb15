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
    readonly property bool wanted: !!prompt && prompt.mandatoryOpen
    readonly property bool downloading: !!prompt && prompt.downloading

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    closePolicy: Popup.NoAutoClose
    title: Texts.t("update.mandatoryTitle")
    text: downloading ? Texts.t("update.downloading", { pct: prompt.percent }) : Texts.t("update.mandatoryBody")
    onOpened: updateButton.forceActiveFocus()

    MButton {
        id: updateButton
        objectName: "mandatoryUpdate"
        Layout.fillWidth: dialog.stacked
        active: !dialog.downloading
        opacity: active ? 1 : 0.5
        label: Texts.t("update.update")
        onTapped: dialog.prompt.updateMandatory()
    }
}
