// The launcher model's program start: the menu's program items and the start of a file.

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "platform/core/Exception.h"

#include <QStringList>

void TDataModuleModel::ExecuteItem(uint8_t)
{
    throw EInvalidOperation(QStringLiteral("The launcher model starts no programs"));
}

bool TDataModuleModel::StartModule(const QString &, const QString &, bool, TKestraneAreaFunctions,
                                   const QStringList &)
{
    throw EInvalidOperation(QStringLiteral("The launcher model starts no programs"));
}

bool TDataModuleModel::StartModule(const QString &, const QString &, bool, TKestraneAreaFunctions,
                                   const QString &)
{
    throw EInvalidOperation(QStringLiteral("The launcher model starts no programs"));
}
