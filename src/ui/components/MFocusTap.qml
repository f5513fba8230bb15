import QtQuick

// Makes its content reachable by the keyboard (never focused on its own): Enter, Return or Space
// activate it like a tap.
Item {
    id: root
    signal tapped()
    // The corner radius of what it draws, for the focus ring.
    property real focusRadius: 12

    activeFocusOnTab: enabled
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.tapped()
        }
    }
    MFocusRing { targetRadius: root.focusRadius }
}
