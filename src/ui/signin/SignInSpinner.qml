import QtQuick
import QtQuick.Controls
import Mirvalo

// The gold spinner that stands in for a button while a call runs.
BusyIndicator {
    property real size: 32
    implicitWidth: size
    implicitHeight: size
    padding: 0
    running: visible
    palette.dark: MColors.gold
}
