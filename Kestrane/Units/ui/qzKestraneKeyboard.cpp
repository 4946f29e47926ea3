/*
 * Builds a tool window around one touch keyboard, centres it and makes it stick to screen edges. A
 * move by the user arrives in moveEvent, which asks SnapToArea for the corrected corner and
 * applies it with PlaceAt; m_placing keeps that second move from being snapped again.
 */
#include "Kestrane/Units/ui/qzKestraneKeyboard.h"

#include "platform/ui/Font.h"
#include "platform/ui/TouchKeyboard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TFormKeyboard::TFormKeyboard(QWidget *AParent)
    : TForm(AParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FormKeyboard"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Orvanta Keyboard"));
    setFont(TFont{}.ToQFont()); // Tahoma at 11 pixels
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_keyboard = new TTouchKeyboard(this);
    m_keyboard->setObjectName(QStringLiteral("TouchKeyboard"));
    layout->addWidget(m_keyboard);
    resize(766, 285);

    const QWidget *mainForm = AParent != nullptr ? AParent->window() : nullptr;
    QRect around;
    if (mainForm != nullptr)
        around = mainForm->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    if (around.isValid())
        PlaceAt(around.center() - QPoint(width() / 2, height() / 2));
}

void TFormKeyboard::PlaceAt(const QPoint &APosition)
{
    m_placing = true;
    move(APosition);
    m_placing = false;
}

QPoint TFormKeyboard::SnapToArea(const QRect &AFrame, const QRect &AArea, int ADistance)
{
    QPoint position = AFrame.topLeft();
    // The left edge wins when both sides are near. QRect::right() is the last pixel inside, hence
    // the + 1 below: an area ending at 1919 and a frame 766 wide give 1919 - 766 + 1 = 1154. Top
    // and bottom work the same way.
    if (std::abs(AFrame.left() - AArea.left()) <= ADistance)
        position.setX(AArea.left());
    else if (std::abs(AFrame.right() - AArea.right()) <= ADistance)
        position.setX(AArea.right() - AFrame.width() + 1);
    if (std::abs(AFrame.top() - AArea.top()) <= ADistance)
        position.setY(AArea.top());
    else if (std::abs(AFrame.bottom() - AArea.bottom()) <= ADistance)
        position.setY(AArea.bottom() - AFrame.height() + 1);
    return position;
}

void TFormKeyboard::moveEvent(QMoveEvent *AEvent)
{
    TForm::moveEvent(AEvent);
    if (!m_screenSnap || m_placing)
        return;
    QScreen *screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect frame = frameGeometry();
    const QPoint snapped = SnapToArea(frame, screen->availableGeometry(), SnapDistance);
    // Moves by the difference, and not at all when the frame already stands where it should.
    if (snapped != frame.topLeft())
        PlaceAt(pos() + (snapped - frame.topLeft()));
}
