import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// A scrolling column that can always be pulled down; a pull past the mark asks for a refresh. The
// gold ring shows while the pull is under way and then for as long as `refreshing` holds.
Flickable {
    id: list
    default property alias content: listColumn.data
    property bool refreshing: false
    property alias spacing: listColumn.spacing
    property int sideMargin: MSizes.space4xl
    property int topMargin: MSizes.space3xl
    // The column stays centred at no more than this width.
    property real columnMaxWidth: Infinity

    signal refresh()

    boundsBehavior: Flickable.DragOverBounds
    contentHeight: Math.max(height + 1, listColumn.implicitHeight + topMargin + 24)
    clip: true
    onDragEnded: if (contentY < -70 && !refreshing) refresh()

    ColumnLayout {
        id: listColumn
        x: (list.width - width) / 2
        y: list.topMargin
        width: Math.min(list.width - 2 * list.sideMargin, list.columnMaxWidth)
        spacing: 0
    }
    Rectangle {
        objectName: "pullRing"
        visible: list.refreshing || list.contentY < -20
        x: (list.width - width) / 2
        y: 10 - list.contentY
        width: 36
        height: 36
        radius: 18
        color: MColors.card
        BusyIndicator {
            anchors.fill: parent
            anchors.margins: MSizes.spaceXs
            running: parent.visible
            palette.dark: MColors.gold
        }
    }
}
