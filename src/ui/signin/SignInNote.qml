import QtQuick
import QtQuick.Layouts
import Mirvalo

// A small note of the sign-in forms, in the muted colour.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    font: MStyles.ui(MSizes.textNote)
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(font.pixelSize * 1.45)
    color: MColors.mint
    wrapMode: Text.WordWrap
}
