#include "services/SystemCL.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

void TDialog::SetLastDialogToBack()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activePopupWidget();
    if (!window)
        return;
    // QWidget::setWindowFlags would hide the window (and end a modal dialog's loop): the
    // flag is changed on the native window, and the widget told without a round trip.
    const QRect geometry = window->geometry();
    window->overrideWindowFlags(window->windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, false);
    if (window->geometry() != geometry)
        window->setGeometry(geometry);
    window->show();
}
