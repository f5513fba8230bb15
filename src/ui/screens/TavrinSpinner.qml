import QtQuick
import QtQuick.Controls
import Mirvalo

// The gold busy ring of the household tab.
BusyIndicator {
    property real size: 20
    implicitWidth: size
    implicitHeight: size
    padding: 0
    running: visible
    palette.dark: MColors.gold
}
