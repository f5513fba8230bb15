import QtQuick
import Mirvalo

// A call-to-action of the sign-in family: the full-width button, replaced by a spinner while a
// call runs so that it cannot be pressed twice. The named button answers clicked() like a tap.
Item {
    id: cta
    property alias label: button.label
    property alias fill: button.fill
    property alias icon: button.icon
    property alias outlined: button.outlined
    property alias buttonObjectName: button.objectName
    property bool busy: false
    signal clicked()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    MButton {
        id: button
        signal clicked()
        anchors.fill: parent
        visible: !cta.busy
        onTapped: button.clicked()
        onClicked: cta.clicked()
    }
    SignInSpinner {
        anchors.centerIn: parent
        size: Math.min(34, cta.height)
        visible: cta.busy
    }
}
