import QtQuick
import Mirvalo

// A country disc: the drawn flag for the code, or the code in capitals on the secondary ground.
FlagDiscPainter {
    property real size: 26
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    gold: MColors.gold
    mint: MColors.mint
    bg2: MColors.bg2
}
