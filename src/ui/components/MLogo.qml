import QtQuick

// The small sprout logo in a size × size box (used at 22, 30, 44, 52 and 56).
Image {
    property real size: 30
    width: size
    height: size
    source: "qrc:/mirvalo/assets/mirv_sprout.svg"
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
}
