import QtQuick
import Mirvalo

// The window backdrop: the background colour with the seed logo as a faint watermark bleeding off
// the bottom-right corner. It takes no input.
Item {
    id: root
    readonly property real side: Math.max(330, Math.min(840, Math.min(width, height) * 1.38))

    clip: true
    Rectangle {
        anchors.fill: parent
        color: MColors.bg
    }
    Image {
        x: root.width + 0.42 * root.side - width
        y: root.height + 0.3355 * root.side - height
        width: root.side
        height: 1.3 * root.side
        source: "qrc:/mirvalo/assets/mirv_doll.svg"
        asynchronous: true
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
        opacity: MColors.isLight ? 0.07 : 0.055
    }
}
