import QtQuick
import QtQuick.Layouts
import Mirvalo

// The label above a field of the sign-in forms.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    Layout.topMargin: MSizes.spaceXs
    font: MStyles.ui(MSizes.textSmall, 600)
    color: MColors.mint
    wrapMode: Text.WordWrap
}
