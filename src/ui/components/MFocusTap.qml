import QtQuick

// Makes its content reachable by the keyboard (never focused on its own): Enter, Return or Space
// activate it like a tap.
Item {
    id: root
    signal tapped()

    activeFocusOnTab: enabled
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.tapped()
        }
    }
}
