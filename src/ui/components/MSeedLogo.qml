import QtQuick

// The large seed logo.
Image {
    property real size: 72
    width: size
    height: size
    source: "qrc:/mirvalo/assets/mirv_doll.svg"
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
}
