#pragma once

#include <QObject>

namespace mirvalo {

// The one source of the views' sizes, beside MColors: the spacing steps, the corner radii, the type
// sizes and the measures of the shared frames (dialog, card, button, field, notice bar, switch).
// QML reads them as `MSizes.radiusCard`; they never change while the program runs.
class MSizes : public QObject {
    Q_OBJECT
    // Spacing steps: gaps between items, margins and paddings.
    Q_PROPERTY(qreal space2xs READ space2xs CONSTANT)
    Q_PROPERTY(qreal spaceXs READ spaceXs CONSTANT)
    Q_PROPERTY(qreal spaceS READ spaceS CONSTANT)
    Q_PROPERTY(qreal spaceM READ spaceM CONSTANT)
    Q_PROPERTY(qreal spaceL READ spaceL CONSTANT)
    Q_PROPERTY(qreal spaceXl READ spaceXl CONSTANT)
    Q_PROPERTY(qreal space2xl READ space2xl CONSTANT)
    Q_PROPERTY(qreal space3xl READ space3xl CONSTANT)
    Q_PROPERTY(qreal space4xl READ space4xl CONSTANT)
    Q_PROPERTY(qreal space5xl READ space5xl CONSTANT)
    // Corner radii.
    Q_PROPERTY(qreal radiusField READ radiusField CONSTANT)
    Q_PROPERTY(qreal radiusCard READ radiusCard CONSTANT)
    Q_PROPERTY(qreal radiusPanel READ radiusPanel CONSTANT)
    Q_PROPERTY(qreal radiusSheet READ radiusSheet CONSTANT)
    // Type sizes of the UI face, smallest first.
    Q_PROPERTY(qreal textEyebrow READ textEyebrow CONSTANT)
    Q_PROPERTY(qreal textMicro READ textMicro CONSTANT)
    Q_PROPERTY(qreal textTiny READ textTiny CONSTANT)
    Q_PROPERTY(qreal textCaption READ textCaption CONSTANT)
    Q_PROPERTY(qreal textNote READ textNote CONSTANT)
    Q_PROPERTY(qreal textSmall READ textSmall CONSTANT)
    Q_PROPERTY(qreal textLabel READ textLabel CONSTANT)
    Q_PROPERTY(qreal textBody READ textBody CONSTANT)
    Q_PROPERTY(qreal textEmphasis READ textEmphasis CONSTANT)
    Q_PROPERTY(qreal textButton READ textButton CONSTANT)
    Q_PROPERTY(qreal textLead READ textLead CONSTANT)
    Q_PROPERTY(qreal textTitle READ textTitle CONSTANT)
    Q_PROPERTY(qreal textHeading READ textHeading CONSTANT)
    // Card: padding on all sides and the gap between stacked cards.
    Q_PROPERTY(qreal cardPadding READ cardPadding CONSTANT)
    Q_PROPERTY(qreal cardGap READ cardGap CONSTANT)
    // Button: its paddings and the gap between its icon and its label.
    Q_PROPERTY(qreal buttonPaddingH READ buttonPaddingH CONSTANT)
    Q_PROPERTY(qreal buttonPaddingV READ buttonPaddingV CONSTANT)
    Q_PROPERTY(qreal buttonIconGap READ buttonIconGap CONSTANT)
    // Input field content padding.
    Q_PROPERTY(qreal fieldPaddingH READ fieldPaddingH CONSTANT)
    Q_PROPERTY(qreal fieldPaddingV READ fieldPaddingV CONSTANT)
    // Dialog frame: inner padding, the widest it grows, the room it leaves to the window's edges, the
    // gap between its buttons.
    Q_PROPERTY(qreal dialogPadding READ dialogPadding CONSTANT)
    Q_PROPERTY(qreal dialogMaxWidth READ dialogMaxWidth CONSTANT)
    Q_PROPERTY(qreal formDialogMaxWidth READ formDialogMaxWidth CONSTANT)
    Q_PROPERTY(qreal dialogEdgeRoom READ dialogEdgeRoom CONSTANT)
    Q_PROPERTY(qreal formDialogEdgeRoom READ formDialogEdgeRoom CONSTANT)
    Q_PROPERTY(qreal dialogHiddenWidth READ dialogHiddenWidth CONSTANT)
    Q_PROPERTY(qreal dialogButtonGap READ dialogButtonGap CONSTANT)
    // Notice bar: the widest it grows, its inner padding, its distance from the window's bottom.
    Q_PROPERTY(qreal barMaxWidth READ barMaxWidth CONSTANT)
    Q_PROPERTY(qreal barPadding READ barPadding CONSTANT)
    Q_PROPERTY(qreal barBottomRoom READ barBottomRoom CONSTANT)
    // The widest a screen's content column or a banner grows.
    Q_PROPERTY(qreal columnMaxWidth READ columnMaxWidth CONSTANT)
    // The room a floating panel (bar, banner) leaves to the window's side edges, both sides together.
    Q_PROPERTY(qreal sideRoom READ sideRoom CONSTANT)
    // The bottom navigation bar's height.
    Q_PROPERTY(qreal navBarHeight READ navBarHeight CONSTANT)
    // Switch track.
    Q_PROPERTY(qreal switchWidth READ switchWidth CONSTANT)
    Q_PROPERTY(qreal switchHeight READ switchHeight CONSTANT)
public:
    using QObject::QObject;

    static constexpr qreal space2xs() { return 2; }
    static constexpr qreal spaceXs() { return 4; }
    static constexpr qreal spaceS() { return 6; }
    static constexpr qreal spaceM() { return 8; }
    static constexpr qreal spaceL() { return 10; }
    static constexpr qreal spaceXl() { return 12; }
    static constexpr qreal space2xl() { return 14; }
    static constexpr qreal space3xl() { return 16; }
    static constexpr qreal space4xl() { return 20; }
    static constexpr qreal space5xl() { return 24; }

    // Input fields and notice bars.
    static constexpr qreal radiusField() { return 10; }
    // Cards and buttons.
    static constexpr qreal radiusCard() { return 12; }
    // Dialogs and banners.
    static constexpr qreal radiusPanel() { return 14; }
    // Bottom sheets.
    static constexpr qreal radiusSheet() { return 18; }

    static constexpr qreal textEyebrow() { return 10; }
    static constexpr qreal textMicro() { return 11; }
    static constexpr qreal textTiny() { return 11.5; }
    static constexpr qreal textCaption() { return 12; }
    static constexpr qreal textNote() { return 12.5; }
    static constexpr qreal textSmall() { return 13; }
    static constexpr qreal textLabel() { return 13.5; }
    static constexpr qreal textBody() { return 14; }
    static constexpr qreal textEmphasis() { return 14.5; }
    static constexpr qreal textButton() { return 15; }
    static constexpr qreal textLead() { return 16; }
    static constexpr qreal textTitle() { return 17; }
    static constexpr qreal textHeading() { return 18; }

    static constexpr qreal cardPadding() { return 16; }
    static constexpr qreal cardGap() { return 14; }
    static constexpr qreal buttonPaddingH() { return 16; }
    static constexpr qreal buttonPaddingV() { return 14; }
    static constexpr qreal buttonIconGap() { return 8; }
    static constexpr qreal fieldPaddingH() { return 16; }
    static constexpr qreal fieldPaddingV() { return 15; }

    static constexpr qreal dialogPadding() { return 20; }
    static constexpr qreal dialogMaxWidth() { return 420; }
    static constexpr qreal formDialogMaxWidth() { return 440; }
    static constexpr qreal dialogEdgeRoom() { return 48; }
    static constexpr qreal formDialogEdgeRoom() { return 32; }
    // The width a dialog measures itself at while it is not shown.
    static constexpr qreal dialogHiddenWidth() { return 372; }
    static constexpr qreal dialogButtonGap() { return 10; }

    static constexpr qreal barMaxWidth() { return 560; }
    static constexpr qreal barPadding() { return 14; }
    static constexpr qreal barBottomRoom() { return 24; }
    static constexpr qreal columnMaxWidth() { return 640; }
    static constexpr qreal sideRoom() { return 32; }
    static constexpr qreal navBarHeight() { return 64; }

    static constexpr qreal switchWidth() { return 46; }
    static constexpr qreal switchHeight() { return 28; }
};

} // namespace mirvalo
