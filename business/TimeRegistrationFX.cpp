/*
 * Narrows the clock-in query; the added condition starts with AND to follow other criteria.
 */
#include "business/TimeRegistrationFX.h"

TTimeRegistrationFX::TTimeRegistrationFX(TComponent *AOwner, TXState AState)
    : TBaseTimeRegistrationFX(AOwner, AState, StaticClassName())
{
}

void TTimeRegistrationFX::SelectOnlyLoggedIn()
{
    WhereSQL().Add(QStringLiteral("AND LogoutTime IS NULL"));
}
