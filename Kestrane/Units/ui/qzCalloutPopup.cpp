/*
 * Shows a content widget in a frameless modal popup with an arrow toward a target rectangle. The
 * alignment drives three things that have to agree: the margins that keep the content off the
 * arrow, the painted outline, and the position beside the target. Popup sizes and places the
 * window, disables the other top-level windows, runs the dialog's own event loop and undoes the
 * disabling when that loop ends. Content and alignment are best set before Popup, since the
 * position is worked out once, before the loop starts.
 */
#include "Kestrane/Units/ui/qzCalloutPopup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QScreen>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

TCalloutPopup::TCalloutPopup(TAlignment AAlignment, QWidget *AParent)
    : QDialog(AParent, Qt::Dialog | Qt::FramelessWindowHint), FAlignment(AAlignment)
{
    setObjectName(QStringLiteral("CalloutPopup"));
    setModal(true);
    // Only the body and its arrow are painted; the corners beside the arrow stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    FLayout = new QVBoxLayout(this);
    // Keeps the popup at its layout's size hint, so it follows the content and the margins and the
    // user cannot resize it.
    FLayout->setSizeConstraint(QLayout::SetFixedSize);
    UpdateMargins();
}

// Changes the margins and the drawing but does not move the popup; the new side counts for the
// position at the next Popup.
void TCalloutPopup::SetAlignment(TAlignment AAlignment)
{
    FAlignment = AAlignment;
    UpdateMargins();
    update();
}

void TCalloutPopup::SetContent(QWidget *AContent)
{
    // Without this return, setting the same widget again would delete it and then add the freed
    // pointer to the layout.
    if (FContent == AContent)
        return;
    // The guarded pointer is null when the content was already destroyed elsewhere, and deleting
    // null does nothing.
    delete FContent.data();
    FContent = AContent;
    if (AContent)
        FLayout->addWidget(AContent);
}

// QRect's right() and bottom() are the last pixel inside, hence the + 1. For a target at x 100 and
// 50 wide, right() is 149 and a popup on the right starts at 150; one 80 wide on the left starts
// at 20 and ends at 99.
QPoint TCalloutPopup::PositionFor(const QRect &ATarget) const
{
    const QPoint centre = ATarget.center();
    switch (FAlignment) {
    case TAlignment::LeftCenter:
        return {ATarget.left() - width(), centre.y() - height() / 2};
    case TAlignment::RightCenter:
        return {ATarget.right() + 1, centre.y() - height() / 2};
    case TAlignment::TopCenter:
        return {centre.x() - width() / 2, ATarget.top() - height()};
    case TAlignment::BottomCenter:
        return {centre.x() - width() / 2, ATarget.bottom() + 1};
    }
    return ATarget.topLeft();
}

int TCalloutPopup::Popup(const QRect &ATarget)
{
    FTarget = ATarget;
    // Must come before the move, as both ways of placing the popup use its current size.
    adjustSize();
    if (!ATarget.isNull()) {
        move(PositionFor(ATarget));
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(0, 0), size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }

    // The popup itself may still count as active from its last showing: the window system
    // reports activations after the fact.
    QPointer<QWidget> active = QApplication::activeWindow();
    // Left in, the popup would be told to activate itself after closing and could become its own
    // transient parent.
    if (active == this)
        active = nullptr;
    // The popup's own parents stay enabled: a disabled parent would disable the popup with it.
    const auto isOwnParent = [this](const QWidget *AWindow) {
        for (const QWidget *parent = parentWidget(); parent; parent = parent->parentWidget())
            if (parent == AWindow)
                return true;
        return false;
    };
    QList<QPointer<QWidget>> disabled;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Windows that are already disabled are not recorded, so they stay disabled after the
        // popup closes.
        if (window == this || !window->isEnabled() || isOwnParent(window))
            continue;
        window->setEnabled(false);
        disabled << window;
    }
    // Runs on every way out of the function, an exception included. The guarded pointers skip
    // windows destroyed meanwhile, and enabling comes before activating because a disabled window
    // cannot take the input.
    const auto restore = qScopeGuard([&] {
        for (const QPointer<QWidget> &window : std::as_const(disabled))
            if (window)
                window->setEnabled(true);
        if (active)
            active->activateWindow();
    });

    // The window manager keeps the popup above the window it was opened from.
    if (!parentWidget() && active && active->windowHandle()) {
        // winId() forces the native window into being; before the first showing windowHandle()
        // would otherwise be null.
        winId();
        if (QWindow *handle = windowHandle())
            handle->setTransientParent(active->windowHandle());
    }
    return exec();
}

void TCalloutPopup::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    activateWindow();
}

void TCalloutPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(palette().brush(QPalette::Window));
    painter.drawPath(Outline());
}

// The side with the arrow gets 6 + 12 = 18 pixels and the others 6. LeftCenter stands left of its
// target, so its arrow and the wide margin are on the right.
void TCalloutPopup::UpdateMargins()
{
    int left = BorderWidth;
    int top = BorderWidth;
    int right = BorderWidth;
    int bottom = BorderWidth;
    switch (FAlignment) {
    case TAlignment::LeftCenter:
        right += ArrowSize;
        break;
    case TAlignment::RightCenter:
        left += ArrowSize;
        break;
    case TAlignment::TopCenter:
        bottom += ArrowSize;
        break;
    case TAlignment::BottomCenter:
        top += ArrowSize;
        break;
    }
    FLayout->setContentsMargins(left, top, right, bottom);
}

QPainterPath TCalloutPopup::Outline() const
{
    // The half-pixel inset puts the one-pixel pen on whole pixels, which keeps the border sharp
    // and inside the widget.
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QRectF body = all;
    QPolygonF arrow;
    const QPointF centre = all.center();
    switch (FAlignment) {
    case TAlignment::LeftCenter:
        // In a popup of 100 x 60 the body ends at x 87.5, and the arrow runs from (87.5, 18) to
        // its tip at (99.5, 30) and back to (87.5, 42). The other sides mirror or turn this.
        body.setRight(all.right() - ArrowSize);
        arrow << QPointF(body.right(), centre.y() - ArrowSize) << QPointF(all.right(), centre.y())
              << QPointF(body.right(), centre.y() + ArrowSize);
        break;
    case TAlignment::RightCenter:
        body.setLeft(all.left() + ArrowSize);
        arrow << QPointF(body.left(), centre.y() - ArrowSize) << QPointF(all.left(), centre.y())
              << QPointF(body.left(), centre.y() + ArrowSize);
        break;
    case TAlignment::TopCenter:
        body.setBottom(all.bottom() - ArrowSize);
        arrow << QPointF(centre.x() - ArrowSize, body.bottom()) << QPointF(centre.x(), all.bottom())
              << QPointF(centre.x() + ArrowSize, body.bottom());
        break;
    case TAlignment::BottomCenter:
        body.setTop(all.top() + ArrowSize);
        arrow << QPointF(centre.x() - ArrowSize, body.top()) << QPointF(centre.x(), all.top())
              << QPointF(centre.x() + ArrowSize, body.top());
        break;
    }
    QPainterPath path;
    path.addRoundedRect(body, 4, 4);
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    // Uniting the shapes removes the edge they share, so no line is drawn between body and arrow.
    return path.united(tip);
}
