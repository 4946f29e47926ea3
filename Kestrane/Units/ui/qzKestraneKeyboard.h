#pragma once

// The launcher's on-screen keyboard: a tool window with one touch keyboard that never takes
// the focus from the field being typed into.

#include "platform/ui/Form.h"

class QMoveEvent;
class TTouchKeyboard;

// A tool window without border icons, captioned "Orvanta Keyboard", client 766 x 285, placed
// at the centre of its parent's window (of the screen without parent), holding the touch
// keyboard "TouchKeyboard" (layout "Standard") over its whole client area. The window never
// accepts the focus and is shown without activation; its keys send their key events to the
// application's focused widget. When it is moved it snaps to the edges of its screen's
// available area within SnapDistance pixels (PlaceAt places it exactly).
class TFormKeyboard : public TForm
{
    ORVANTA_CLASS(TFormKeyboard)
public:
    static constexpr int SnapDistance = 50;

    explicit TFormKeyboard(QWidget *AParent = nullptr);

    TTouchKeyboard *TouchKeyboard() const { return m_keyboard; }
    bool ScreenSnap() const { return m_screenSnap; }
    void SetScreenSnap(bool ASnap) { m_screenSnap = ASnap; }

    // Moves the window's top-left corner to APosition without snapping.
    void PlaceAt(const QPoint &APosition);

    // Where a window with the frame AFrame stands after snapping to AArea: each edge within
    // ADistance of the area's edge on the same side moves onto it (left and top first).
    static QPoint SnapToArea(const QRect &AFrame, const QRect &AArea, int ADistance);

protected:
    void moveEvent(QMoveEvent *AEvent) override;

private:
    TTouchKeyboard *m_keyboard;
    bool m_screenSnap = true;
    bool m_placing = false;
};
