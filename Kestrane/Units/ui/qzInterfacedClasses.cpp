#include "Kestrane/Units/ui/qzInterfacedClasses.h"

#include <QApplication>

namespace qzInterfacedClasses {

void TForm::FocusMenu()
{
    const QWidgetList forms = QApplication::topLevelWidgets();
    for (QWidget *form : forms) {
        if (form->objectName() != QLatin1String("FormMenu"))
            continue;
        if (QWidget *tiles = form->findChild<QWidget *>(QStringLiteral("TileControlMenu")))
            tiles->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace qzInterfacedClasses
