/*
 * Maps one current shape onto Qt's stack of override cursors, so a shape from Get can later be
 * handed back to Set.
 */
#include "Kestrane/ModuleCom/ScreenCursor.h"

#include <QApplication>
#include <QCursor>

Qt::CursorShape ScreenCursor::Get()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

void ScreenCursor::Set(Qt::CursorShape AShape)
{
    if (AShape == Qt::ArrowCursor) {
        // Each restore pops one entry, so the loop also removes entries pushed elsewhere.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        return;
    }
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(QCursor(AShape));
    else
        QApplication::setOverrideCursor(QCursor(AShape));
}
