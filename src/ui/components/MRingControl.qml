import QtQuick
import Mirvalo

// The connection ring: the tunnel's state drawn as a ring with a word in its middle. A tap anywhere
// in the square, or Enter/Space while focused, emits tapped() in every state.
MFocusTap {
    id: root
    // VpnStatus and TunnelHealth by position: disconnected, connecting, connected, disconnecting,
    // error; unknown, verifying, ok, noTraffic.
    property int status: 0
    property int health: 0
    property real size: 220

    readonly property string word: Texts.t(painter.wordKey)
    readonly property color wordColor: {
        switch (painter.look) {
        case 2: return MColors.green
        case 3: return MColors.warn
        case 4: return MColors.red
        default: return MColors.text
        }
    }
    // Animations stop while nothing of the window is on screen; what changes meanwhile shows its
    // end state at once.
    readonly property bool onScreen: visible && Window.visibility !== Window.Hidden
                                     && Window.visibility !== Window.Minimized
    // Set while a modal layer covers it (the connection details): it stands still under the shade.
    property bool covered: false
    readonly property bool _moving: Motion.enabled && onScreen && !covered

    property int _previousStatus: -1
    property string _shownWord
    property color _shownColor

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Accessible.name: Texts.t("ring.semantics", { state: root.word.toLowerCase() })

    function _followStatus() {
        if (status === 2 && _previousStatus !== 2 && _previousStatus !== -1 && _moving) {
            grow.restart()
        } else if (status === 2 && _previousStatus !== 2) {
            grow.stop()
            painter.grow = 1
        } else if (status !== 2) {
            grow.stop()
            painter.grow = 0
        }
        _previousStatus = status
    }

    function _followWord() {
        if (_moving && _shownWord !== "" && _shownWord !== word) {
            oldWord.text = _shownWord
            oldWord.color = _shownColor
            fade.restart()
        }
        _shownWord = word
        _shownColor = wordColor
    }

    onStatusChanged: _followStatus()
    onWordChanged: _followWord()
    onWordColorChanged: _shownColor = wordColor
    on_MovingChanged: {
        if (!_moving) {
            grow.complete()
            fade.complete()
        }
    }
    Component.onCompleted: {
        _followStatus()
        _followWord()
    }

    RingPainter {
        id: painter
        anchors.centerIn: parent
        // Room for the glow and the pulse around the ring.
        width: root.size * 1.2
        height: width
        ringSize: root.size
        status: root.status
        health: root.health
        gold: MColors.gold
        green: MColors.green
        red: MColors.red
        warn: MColors.warn
    }

    NumberAnimation {
        target: painter
        property: "phase"
        from: 0
        to: 1
        duration: 2800
        loops: Animation.Infinite
        running: root._moving && painter.animated
    }
    NumberAnimation {
        id: grow
        target: painter
        property: "grow"
        from: 0
        to: 1
        duration: 300
        easing.type: Easing.OutQuad
    }

    Item {
        id: wordBox
        anchors.centerIn: parent
        width: root.size * 0.6
        height: root.size * 0.3

        Text {
            textFormat: Text.PlainText
            id: oldWord
            anchors.fill: parent
            opacity: 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: MStyles.display(root.size * 0.16)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            lineHeight: 1.05
        }
        Text {
            textFormat: Text.PlainText
            id: currentWord
            objectName: "ringWord"
            anchors.fill: parent
            text: root.word
            color: root.wordColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: MStyles.display(root.size * 0.16)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            lineHeight: 1.05
        }
    }
    ParallelAnimation {
        id: fade
        NumberAnimation { target: oldWord; property: "opacity"; from: 1; to: 0; duration: 260 }
        NumberAnimation { target: currentWord; property: "opacity"; from: 0; to: 1; duration: 260 }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
