import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// A plain page standing in for a screen that has not been built yet.
Page {
    id: page
    property string heading
    property var actions: []

    background: MQuietBackground {}

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.heading
            font: MStyles.display(28)
            color: MColors.text
        }
        Repeater {
            model: page.actions
            delegate: MButton {
                required property var modelData
                required property int index
                objectName: "placeholderAction" + index
                Layout.alignment: Qt.AlignHCenter
                outlined: true
                label: modelData.label
                onTapped: modelData.run()
            }
        }
    }
}
