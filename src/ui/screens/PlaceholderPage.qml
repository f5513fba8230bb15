import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A plain page standing in for a screen that has not been built yet.
Page {
    id: page
    property string heading
    property var actions: []

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.heading
            font.pixelSize: 24
        }
        Repeater {
            model: page.actions
            delegate: Button {
                required property var modelData
                Layout.alignment: Qt.AlignHCenter
                text: modelData.label
                onClicked: modelData.run()
            }
        }
    }
}
