#pragma once

#include "services/BaseDLL.h"
#include "services/DeviceLibraries.h"

#include "framework/UnitController.h"

#include <QString>

#include <cstdint>

// The fiscal-control-unit library of one hotel: the unit's readiness and the registration of
// bills. Created active and unloaded; the library is loaded at the first check or bill. Main
// thread only (asserted in debug builds).
class TFcuDLL : public TBaseDLL
{
    ORVANTA_CLASS(TFcuDLL)
public:
    // The library's file name as the suite knows it (its Linux file is libOrvantaFiscalUnit.so).
    static QString LibraryName() { return QStringLiteral("OrvantaFiscalUnit.dll"); }

    explicit TFcuDLL(bool ALoad = false);

    int32_t HotelCustomerNumber() const { return FHotelCustomerNumber; }
    void SetHotelCustomerNumber(int32_t AValue) { FHotelCustomerNumber = AValue; }

    // Loads the library. Active: asks the unit ("IsFiscalControlUnitReady", with OrgNo cut at
    // 10 and CashRegisterMarking at 16 characters), copies its response into FCUResponse and
    // stays active when it succeeded; the answer is its Success. Inactive: false; when the
    // library's file is missing, the response's error text says what to check.
    bool IsReady(TFCUResponse &FCUResponse, const QString &CS, const QString &OrgNo,
                 const QString &CashRegisterMarking);
    // Loads the library. Active: registers the bill ("RegisterBillWithFCU"), copies the response
    // and answers its Success. Inactive: false, the response left as it was (a bill the unit
    // never saw is never reported as registered).
    bool SendReceipt(TFCUResponse &FCUResponse, const QString &CS, const TFCUBillData &FCUReceiptData);

    void Activate() { FActive = true; }
    void Deactivate() { FActive = false; }
    // Loaded and active.
    bool Active() const { return IsLoaded() && FActive; }
    // The Boolean hotel setting hsFiscalPrinterSweden of the wrapper's hotel.
    bool SystemExists() const;

private:
    int32_t FHotelCustomerNumber = 0;
    bool FActive = true;
};

// The fiscal unit of the program: class functions over one TFcuDLL.
class TFiscalDLL : public TObject
{
    ORVANTA_CLASS(TFiscalDLL)
public:
    // A number of 0 or less: the instance as it is (nullptr before the first hotel). Else
    // creates it when missing (unloaded, active), gives it this hotel's number and returns it.
    // The instance stays the unit's.
    static TFcuDLL *GetFCU(int32_t AHotelCustomerNumber);
    // Frees the instance.
    static void Cleanup();
};

namespace FiscalDLL {

// Shutdown frees the fiscal unit's instance.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace FiscalDLL
