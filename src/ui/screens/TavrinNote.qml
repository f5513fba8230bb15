import QtQuick
import QtQuick.Layouts
import Mirvalo

// A muted explanatory paragraph of the household tab.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    wrapMode: Text.WordWrap
    font: MStyles.ui(MSizes.textSmall)
    lineHeight: 1.35
    color: MColors.mint
}
