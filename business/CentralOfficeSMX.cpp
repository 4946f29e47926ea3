/*
 * Answers questions about the central-office setup from the hotel settings: the yes/no ones for a
 * given customer number, the booking type for number 0. HotelNumberLocal builds on
 * CentralBookingType and looks up a hotel only for cotMPMS.
 */
#include "business/CentralOfficeSMX.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupTX.h"

#include "schema/tables/CustomerDef.h"

bool TCentralOfficeSMX::BookkeepingPerHotel(int32_t ACustomerNumber)
{
    return THotelSetupTX::SettingBool(TSetting::hsBookkeepingPerHotel, ACustomerNumber);
}

bool TCentralOfficeSMX::CentralBookingRefreshPlansOnActivate(int32_t ACustomerNumber)
{
    return THotelSetupTX::SettingBool(TSetting::hsCentralBookingRefreshPlansOnActivate, ACustomerNumber);
}

bool TCentralOfficeSMX::CentralOfficeSeperateResSeries(int32_t ACustomerNumber)
{
    return THotelSetupTX::SettingBool(TSetting::hsCentralOfficeSeperateResSeries, ACustomerNumber);
}

bool TCentralOfficeSMX::ExportOnDuriro(int32_t ACustomerNumber)
{
    return THotelSetupTX::SettingBool(TSetting::hsExportOnDuriro, ACustomerNumber);
}

TCentralOfficeType TCentralOfficeSMX::CentralBookingType()
{
    const int32_t value = THotelSetupTX::SettingInt(TSetting::hsCentralBookingType, 0);
    // The stored number is checked before the cast, so a negative value or one beyond cotMPMS
    // yields cotNone.
    if (value < 0 || value > static_cast<int32_t>(TCentralOfficeType::cotMPMS))
        return TCentralOfficeType::cotNone;
    return static_cast<TCentralOfficeType>(value);
}

int32_t TCentralOfficeSMX::HotelNumberLocal()
{
    if (CentralBookingType() != TCentralOfficeType::cotMPMS)
        return 0;
    const Variant number =
        TCustomerFX::SharedHotels()->Client()->Lookup(TCustomerDef::LocalHotel(), true, TCustomerDef::HotelNumber());
    // An empty or null lookup result gives 0, the same answer as for a type other than cotMPMS.
    return VarIsEmptyOrNull(number) ? 0 : number.ToInteger();
}
