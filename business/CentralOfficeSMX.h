#pragma once

#include "framework/SystemTL.h"

#include <QString>

#include <cstdint>

// The central-office settings, read through the hotel settings facade. Class functions only.
class TCentralOfficeSMX
{
public:
    TCentralOfficeSMX() = delete;

    // The hotel customer's own value where the setting has values per hotel, else the
    // installation-wide one.
    static bool BookkeepingPerHotel(int32_t ACustomerNumber);
    static bool CentralBookingRefreshPlansOnActivate(int32_t ACustomerNumber);
    static bool CentralOfficeSeperateResSeries(int32_t ACustomerNumber);
    static bool ExportOnDuriro(int32_t ACustomerNumber);
    // hsCentralBookingType; cotNone for a value outside the enumeration.
    static TCentralOfficeType CentralBookingType();
    // The hotel number of the local hotel of the shared hotel list under cotMPMS (the cursor
    // is not moved); 0 otherwise and when there is none.
    static int32_t HotelNumberLocal();
};
