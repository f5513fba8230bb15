import QtQuick
import Mirvalo

// Fades its content in while it rises 16 pixels, over 420 ms, after `delay` ms. Removed before the
// delay runs out, it never starts. With motion off the content shows at once.
Item {
    id: root
    default property alias content: holder.data
    property int delay: 0
    // Off: the content shows at once (a list item made while scrolling, long after the entrance).
    property bool animate: Motion.enabled
    property real progress: animate ? 0 : 1

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: Math.max(0, Math.min(1, root.progress))
        transform: Translate { y: (1 - root.progress) * 16 }
    }
    NumberAnimation {
        id: rise
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: 420
        easing.type: Easing.OutCubic
    }
    Timer {
        id: wait
        interval: root.delay
        onTriggered: rise.start()
    }
    Component.onCompleted: {
        if (!root.animate)
            return
        if (root.delay <= 0)
            rise.start()
        else
            wait.start()
    }
}
