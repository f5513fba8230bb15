import QtQuick
import QtQuick.Controls
import Mirvalo

// A round icon button with a tooltip.
AbstractButton {
    id: iconAction
    property string iconName
    property string tip
    property color tint: MColors.mint
    implicitWidth: 36
    implicitHeight: 36
    focusPolicy: Qt.TabFocus
    Accessible.name: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 500
    background: Rectangle {
        radius: width / 2
        color: iconAction.hovered || iconAction.pressed || iconAction.visualFocus
               ? MColors.alpha(MColors.text, 0.08) : "transparent"
    }
    contentItem: Item {
        MIcon {
            anchors.centerIn: parent
            name: iconAction.iconName
            size: 19
            color: iconAction.tint
            opacity: iconAction.enabled ? 1 : 0.4
        }
    }
}
