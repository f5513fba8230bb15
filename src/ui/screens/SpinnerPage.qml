import QtQuick
import QtQuick.Controls

// Shown while the stored session is being read.
Page {
    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
