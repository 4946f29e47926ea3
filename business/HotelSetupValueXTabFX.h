#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseHotelSetupValueXTabFX.h"

#include <QString>

#include <cstdint>

// The links of per-hotel setting values (table HotelSetupValueXTab): the setting
// (HotelSetupNumber), the hotel (CustomerNumber) and its value (FK_ValueNumber, a row of
// HotelSetupValue).
class THotelSetupValueXTabFX : public TBaseHotelSetupValueXTabFX
{
    ORVANTA_CLASS(THotelSetupValueXTabFX)
public:
    // On AState, or on the default state when none is given.
    explicit THotelSetupValueXTabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Inserts the link of the hotel's value AValueNumber of the setting in AState.
    static void AppendValue(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber,
                            int32_t AValueNumber);

    // The hotels (column customernumber) whose own value of the setting with search key
    // ASettingName is "1". The name is a string literal of the statement, its quotes doubled.
    void SelectCustomerNumbersWithSettingEnabled(const QString &ASettingName);
    // The editor's per-hotel values: KeyValue, the hotel's LastName and HotelSetupNumber, in
    // the order of the hotels' numbers.
    void SelectForHotelSearchDetail();
};
