import QtQuick
import Mirvalo

// The state dot: green when good, the warning colour otherwise.
Rectangle {
    property bool good: false
    implicitWidth: 9
    implicitHeight: 9
    radius: 4.5
    color: good ? MColors.green : MColors.warn
}
