#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseTimeRegistrationFX.h"

// The clock-in rows of the staff (table TimeRegistration): one row per clock-in; a staff
// member is clocked in while a row of theirs has no LogoutTime.
class TTimeRegistrationFX : public TBaseTimeRegistrationFX
{
    ORVANTA_CLASS(TTimeRegistrationFX)
public:
    // On AState, or on the default state when none is given.
    explicit TTimeRegistrationFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Only the rows of staff still clocked in ("AND LogoutTime IS NULL"). With the criterion
    // UserIdNumber written through Properties() it gives the open row of one staff member.
    // Takes effect at the next Open.
    void SelectOnlyLoggedIn();
};
