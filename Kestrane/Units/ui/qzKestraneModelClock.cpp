// The launcher model's time registration: clocking in and out with the overtime note.

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "platform/core/Exception.h"

#include <QStringList>

void TDataModuleModel::ClockInOut(bool)
{
    throw EInvalidOperation(QStringLiteral("The launcher model clocks nobody in or out"));
}
