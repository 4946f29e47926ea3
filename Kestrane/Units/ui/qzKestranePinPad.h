#pragma once

// The pin pad the login frame shows beside itself for departments that log in by pin code.

#include "Kestrane/Units/ui/qzKestraneKeyboard.h"

// The keyboard window without border and caption, client 180 x 251, its touch keyboard with
// the layout "PinPad": the digits, "Clr" (Delete) and Backspace. Whoever shows it places it
// (PlaceAt).
class TFormKeyboardPinPad : public TFormKeyboard
{
    ORVANTA_CLASS(TFormKeyboardPinPad)
public:
    explicit TFormKeyboardPinPad(QWidget *AParent = nullptr);
};
