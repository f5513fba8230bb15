import QtQuick
import Mirvalo

// Makes its content reachable by the keyboard (never focused on its own): Enter, Return or Space
// activate it like a tap. In a group of `arrows` the arrow keys move between the members and only
// the group's current member is a Tab stop.
// A screen reader reads it as a button (a kind of control may say otherwise) under the
// `Accessible.name` each use gives it: the words it shows, or what its icon means.
Item {
    id: root
    signal tapped()
    // The corner radius of what it draws, for the focus ring.
    property real focusRadius: 12
    property ArrowNav arrows: null
    property ArrowNav _joined: null

    function _join() {
        if (_joined === arrows)
            return
        if (_joined)
            _joined.remove(root)
        _joined = arrows
        if (arrows)
            arrows.add(root)
    }
    onArrowsChanged: _join()
    Component.onCompleted: _join()
    Component.onDestruction: if (_joined) _joined.remove(root)

    // The focused member stays a stop until it lets the focus go (Qt refuses to drop it sooner).
    activeFocusOnTab: enabled && (!arrows || arrows.current === root || activeFocus)
    Accessible.role: Accessible.Button
    Accessible.focusable: enabled
    Accessible.onPressAction: root.tapped()
    // A reader's toggle is a tap too (left alone, the toolkit would flip a `checked` it finds and
    // bypass the control's own handling).
    Accessible.onToggleAction: root.tapped()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.tapped()
        } else if (root.arrows && root.arrows.key(root, event.key, event.modifiers)) {
            event.accepted = true
        }
    }
    MFocusRing { targetRadius: root.focusRadius }
}
