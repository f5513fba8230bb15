import QtQuick
import QtQuick.Layouts
import Mirvalo

// A paragraph of the sign-in forms.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    font: MStyles.ui(MSizes.textBody)
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(font.pixelSize * 1.45)
    color: MColors.text
    wrapMode: Text.WordWrap
}
