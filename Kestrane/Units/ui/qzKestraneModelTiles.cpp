// The launcher model's custom tiles from the registry store and the contact tile's data.

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "platform/core/Exception.h"

#include <QStringList>

void TDataModuleModel::GetCountryCode(QString &)
{
    throw EInvalidOperation(QStringLiteral("The launcher model gives no country code"));
}

int TDataModuleModel::GetCountryNumber()
{
    throw EInvalidOperation(QStringLiteral("The launcher model gives no country number"));
}

uint8_t TDataModuleModel::GetContactRegion()
{
    throw EInvalidOperation(QStringLiteral("The launcher model gives no contact region"));
}

void TDataModuleModel::GetContactPicture(IntfPtr<IAutoFreeBitmap> &)
{
    throw EInvalidOperation(QStringLiteral("The launcher model gives no contact picture"));
}

void TDataModuleModel::ExecuteCustomItem(int, bool)
{
    throw EInvalidOperation(QStringLiteral("The launcher model runs no custom tiles"));
}

void TDataModuleModel::ReloadCustomItems()
{
    throw EInvalidOperation(QStringLiteral("The launcher model reads no custom tiles"));
}
