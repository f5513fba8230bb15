import QtQuick

// The small sprout logo in a size × size box (used at 22, 30, 44, 52 and 56).
Item {
    id: root
    property real size: 30
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        source: "qrc:/mirvalo/assets/mirv_sprout.svg"
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
