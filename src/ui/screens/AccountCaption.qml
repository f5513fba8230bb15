import QtQuick
import QtQuick.Layouts
import Mirvalo

// A card's caption: small gold letter-spaced capitals.
Text {
    Layout.fillWidth: true
    font: MStyles.eyebrow()
    color: MColors.gold
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
