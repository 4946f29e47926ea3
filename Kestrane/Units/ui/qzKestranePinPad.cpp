/*
 * Sets up the keyboard as a frameless tool window that refuses focus, so typing stays with the
 * window in use.
 */
#include "Kestrane/Units/ui/qzKestranePinPad.h"

#include "platform/ui/TouchKeyboard.h"

TFormKeyboardPinPad::TFormKeyboardPinPad(QWidget *AParent) : TFormKeyboard(AParent)
{
    setObjectName(QStringLiteral("FormKeyboardPinPad"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setWindowTitle(QString());
    TouchKeyboard()->SetLayout(QStringLiteral("PinPad"));
    resize(180, 251);
}
