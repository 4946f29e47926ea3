#pragma once

#include "business/BusinessObject.h"
#include "business/base/BasePersonnelLogInfoFX.h"

// The open logins (table PersonnelLogInfo): one row per login, inserted by the login service
// through Properties().
class TPersonnelLogInfoFX : public TBasePersonnelLogInfoFX
{
    ORVANTA_CLASS(TPersonnelLogInfoFX)
public:
    // On AState, or on the default state when none is given.
    explicit TPersonnelLogInfoFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Deletes every row in AXState, a writeable state; the caller commits.
    static void DeleteAll(TXState AXState);
};
