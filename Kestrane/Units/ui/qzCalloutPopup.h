#pragma once

// A callout: a frameless popup that holds one content widget (a frame) and points with an arrow
// toward a rectangle of the screen, beside which it stands.

#include <QDialog>
#include <QPointer>
#include <QRect>

class QPainterPath;
class QVBoxLayout;

// The callout popup of the launcher model, always modal. Popup places it beside the target
// rectangle on the side its alignment names, centred along that side, with the arrow's tip on
// the rectangle's edge, and runs it until the content (or Escape) closes it: while it is open
// every other top-level window of the program is disabled; afterwards the windows it disabled
// are enabled again and the window that was active before gets the activation back. A content
// button closes it through done(), as a button with a modal result closes its form.
class TCalloutPopup : public QDialog
{
public:
    // The side of the target rectangle the popup stands on; the arrow points back toward it.
    enum class TAlignment
    {
        LeftCenter,
        RightCenter,
        TopCenter,
        BottomCenter,
    };

    // The arrow's length from the popup's body to its tip, and the body's border width.
    static constexpr int ArrowSize = 12;
    static constexpr int BorderWidth = 6;

    explicit TCalloutPopup(TAlignment AAlignment = TAlignment::RightCenter, QWidget *AParent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AAlignment);

    // The content, which the popup takes over (a previous content is freed); nullptr: none.
    QWidget *Content() const { return FContent; }
    void SetContent(QWidget *AContent);

    // Shows the popup beside ATarget (screen coordinates; a null rectangle, such as that of a
    // missing tile: centred on the primary screen) and waits until it is closed; answers its
    // result (a modal result). The other top-level windows are disabled meanwhile.
    int Popup(const QRect &ATarget);

    // The rectangle of the last Popup, and the top-left corner the popup takes beside a
    // rectangle at its current size.
    QRect Target() const { return FTarget; }
    QPoint PositionFor(const QRect &ATarget) const;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    // Leaves room for the arrow on the side toward the target.
    void UpdateMargins();
    // The body with its arrow, in the popup's own coordinates.
    QPainterPath Outline() const;

    TAlignment FAlignment;
    QVBoxLayout *FLayout = nullptr;
    QPointer<QWidget> FContent;
    QRect FTarget;
};
