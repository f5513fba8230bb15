import QtQuick
import QtQuick.Layouts
import Mirvalo

// The small gold label above a card's text.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    font: MStyles.eyebrow()
    color: MColors.gold
    wrapMode: Text.WordWrap
}
