#pragma once

#include "platform/core/Color.h"

#include <QWidget>

// A painted rectangle: filled with its brush colour and framed with a one-pixel pen. A brush
// colour of clDefault (the value at creation) means that no colour of its own was given; it
// is painted in the palette's base colour. System colours are painted in the palette's window
// colour.
class TShape : public QWidget
{
public:
    explicit TShape(QWidget *AParent = nullptr) : QWidget(AParent) {}

    TColor BrushColor() const { return m_brushColor; }
    void SetBrushColor(TColor AValue)
    {
        m_brushColor = AValue;
        update();
    }
    TColor PenColor() const { return m_penColor; }
    void SetPenColor(TColor AValue)
    {
        m_penColor = AValue;
        update();
    }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TColor m_brushColor = clDefault;
    TColor m_penColor = clBlack;
};
