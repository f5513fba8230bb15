import QtQuick

// The large seed logo.
Item {
    id: root
    property real size: 72
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        source: "qrc:/mirvalo/assets/mirv_doll.svg"
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
