#include "Kestrane/Units/ui/qzInterfacedClasses.h"

#include <QApplication>

namespace qzInterfacedClasses {

void TForm::FocusMenu()
{
    const QWidgetList forms = QApplication::topLevelWidgets();
    for (QWidget *form : forms) {
        // The menu is a top-level form or a child widget of one (the backdrop's).
        QWidget *menu = form->objectName() == QLatin1String("FormMenu")
                            ? form
                            : form->findChild<QWidget *>(QStringLiteral("FormMenu"));
        if (menu == nullptr)
            continue;
        if (QWidget *tiles = menu->findChild<QWidget *>(QStringLiteral("TileControlMenu")))
            tiles->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace qzInterfacedClasses
