import QtQuick
import Mirvalo

// The Telegram mark (used at 15, 16 and 18).
TelegramPainter {
    property real size: 16
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
}
