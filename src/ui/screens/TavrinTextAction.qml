import QtQuick
import QtQuick.Controls
import Mirvalo

// A text button: dialog actions and the quiet actions of the cards.
AbstractButton {
    id: textAction
    property string label
    property color tint: MColors.gold
    implicitWidth: actionText.implicitWidth + 24
    implicitHeight: 40
    focusPolicy: Qt.TabFocus
    Accessible.name: label
    background: Rectangle {
        radius: MSizes.radiusField
        color: textAction.hovered || textAction.pressed || textAction.visualFocus
               ? MColors.alpha(textAction.tint, 0.12) : "transparent"
    }
    contentItem: Text {
        textFormat: Text.PlainText
        id: actionText
        text: textAction.label
        font: MStyles.ui(MSizes.textBody, 600)
        color: textAction.tint
        opacity: textAction.enabled ? 1 : 0.45
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
