import QtQuick
import Mirvalo

// A short notice at the bottom of its parent, shown for a while and then gone; a new one replaces
// the one shown. A warning stands on the alert colour in white.
Rectangle {
    id: bar
    property bool warning: false
    readonly property alias text: label.text
    property alias textName: label.objectName
    // How far above the parent's bottom edge it stands.
    property real bottomRoom: MSizes.barBottomRoom

    function show(text, durationMs, warning) {
        label.text = text
        bar.warning = !!warning
        timer.interval = durationMs
        timer.restart()
    }

    visible: timer.running
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: bottomRoom
    width: Math.min(parent.width - MSizes.sideRoom, MSizes.barMaxWidth)
    implicitHeight: label.implicitHeight + 2 * MSizes.barPadding
    radius: MSizes.radiusField
    color: warning ? MColors.alertBar : MColors.card2
    border.width: warning ? 0 : 1
    border.color: MColors.hairline
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.fill: parent
        anchors.margins: MSizes.barPadding
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        font: MStyles.ui(MSizes.textBody)
        color: bar.warning ? "white" : MColors.text
    }
    Timer { id: timer }
}
