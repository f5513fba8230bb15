import QtQuick
import Mirvalo

// The gold back arrow of a pushed page's header.
MFocusTap {
    id: root
    signal back()

    objectName: "pageBack"
    implicitWidth: 44
    implicitHeight: 44
    onTapped: root.back()
    Accessible.name: Texts.t("acct.back")
    MIcon {
        anchors.centerIn: parent
        name: "back"
        color: MColors.gold
        size: 22
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.back()
    }
}
