import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Mirvalo

// A text field of the sign-in family: filled, a hairline outline that turns gold with focus, the
// hint in the muted colour. With `secret` it hides the characters and carries an eye that asks to
// show them (`revealToggled()`); the owner decides through `revealed`.
TextField {
    id: field
    property string hint
    // What the field is for, as a screen reader names it: the caption shown above it, or the hint.
    property string label: hint
    // The hint keeps the text font's family and size unless told otherwise (spaced code digits
    // would make a long hint overflow).
    property font hintFont: field.font
    property bool secret: false
    property bool revealed: false
    property string toggleObjectName: field.objectName + "Eye"
    signal revealToggled()

    echoMode: secret && !revealed ? TextInput.Password : TextInput.Normal
    font: MStyles.ui(MSizes.textButton)
    color: MColors.text
    selectionColor: MColors.alpha(MColors.gold, 0.4)
    selectedTextColor: MColors.text
    placeholderText: ""
    leftPadding: MSizes.space3xl
    rightPadding: secret ? eye.width + 6 : 16
    topPadding: 15
    bottomPadding: 15
    verticalAlignment: TextInput.AlignVCenter
    Accessible.name: label
    Accessible.description: label !== hint ? hint : ""

    background: Rectangle {
        implicitWidth: 200
        radius: MSizes.radiusField
        color: MColors.bg2
        border.width: 1
        border.color: field.activeFocus ? MColors.gold : MColors.hairline
    }

    Text {
        textFormat: Text.PlainText
        x: field.leftPadding
        y: field.topPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height - field.topPadding - field.bottomPadding
        objectName: "fieldHint"
        // A centred hint would sit under the cursor: it gives way once the field has focus.
        visible: field.length === 0 && field.preeditText === ""
                 && !(field.activeFocus && field.horizontalAlignment === TextInput.AlignHCenter)
        text: field.hint
        font: field.hintFont
        color: MColors.mint
        horizontalAlignment: field.horizontalAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    AbstractButton {
        id: eye
        objectName: field.toggleObjectName
        visible: field.secret
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        focusPolicy: Qt.NoFocus
        Accessible.name: Texts.t("auth.password")
        onClicked: field.revealToggled()
        contentItem: Item {
            Shape {
                anchors.centerIn: parent
                width: 24
                height: 24
                scale: 20 / 24
                ShapePath {
                    strokeColor: eye.hovered || field.revealed ? MColors.gold : MColors.mint
                    strokeWidth: 1.7
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg {
                        path: "M2.5 12c2.4 -4.3 5.7 -6.5 9.5 -6.5s7.1 2.2 9.5 6.5c-2.4 4.3 -5.7 6.5 -9.5 6.5s-7.1 -2.2 -9.5 -6.5z "
                              + "M12 9a3 3 0 1 0 0.01 0z" + (field.revealed ? "" : " M4 4l16 16")
                    }
                }
            }
        }
        background: null
    }
}
