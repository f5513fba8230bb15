import QtQuick
import QtQuick.Controls
import Mirvalo

// A dense text field in the theme's look: `bg2` fill, a hairline border that turns gold on focus.
TextField {
    id: field
    property string hint
    // What the field is for, as a screen reader names it: the caption shown near it, or the hint.
    property string label: hint

    placeholderText: hint
    Accessible.name: label
    Accessible.description: label !== hint ? hint : ""
    placeholderTextColor: MColors.mint
    color: MColors.text
    selectionColor: MColors.alpha(MColors.gold, 0.35)
    selectedTextColor: MColors.text
    font: MStyles.ui(MSizes.textBody)
    leftPadding: MSizes.spaceXl
    rightPadding: MSizes.spaceXl
    topPadding: MSizes.spaceL
    bottomPadding: MSizes.spaceL
    background: Rectangle {
        radius: MSizes.radiusField
        color: MColors.bg2
        border.width: 1
        border.color: field.activeFocus ? MColors.gold : MColors.hairline
    }
}
