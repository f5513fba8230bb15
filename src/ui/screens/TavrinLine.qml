import QtQuick
import Mirvalo

// A line of text from a device or the service: plain, one line, cut with an ellipsis.
Text {
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap
}
