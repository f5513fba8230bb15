import QtQuick
import QtQuick.Layouts
import Mirvalo

// A link the system could not open: what to do, the link itself, and a Copy control. Hidden while
// `fallback` offers nothing.
ColumnLayout {
    id: root
    property LinkFallback fallback

    visible: fallback !== null && fallback.link !== ""
    spacing: MSizes.spaceS

    Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        text: Texts.t("link.noBrowser")
        font: MStyles.ui(MSizes.textCaption)
        color: MColors.warn
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: MSizes.spaceM
        Text {
            objectName: "linkCopyText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            // All of it shows, to be checked by eye against what was pasted.
            wrapMode: Text.WrapAnywhere
            text: root.fallback ? root.fallback.link : ""
            font: MStyles.mono(MSizes.textCaption)
            color: MColors.text
        }
        MButton {
            objectName: "linkCopy"
            outlined: true
            implicitHeight: 36
            label: root.fallback && root.fallback.copied ? Texts.t("link.copied") : Texts.t("link.copy")
            onTapped: root.fallback.copy()
        }
    }
}
