/*
 * Talks to the fiscal control unit through one shared library wrapper, which GetFCU creates,
 * points at a hotel and keeps. IsReady and SendReceipt take the same path: load the library, look
 * up the entry, announce the call with BeforeCall, call with a local response and copy that
 * response out, while a guard runs AfterCall however the call ends. A failed readiness check also
 * switches the wrapper off, so later checks and bills are turned away until Activate.
 */
#include "services/FiscalDLL.h"

#include "business/HotelSetupTX.h"

#include "platform/core/Thread.h"

#include <memory>

namespace {

// No lock protects this pointer; GetFCU relies on the main-thread rule instead.
std::unique_ptr<TFcuDLL> UnitInstance;

void AssertMainThread()
{
    Q_ASSERT_X(TThread::IsMainThread(), "TFcuDLL", "used off the main thread");
}

// Runs AfterCall on every way out of a library call.
class TAfterCall
{
public:
    explicit TAfterCall(TBaseDLL &ALibrary) : FLibrary(ALibrary) {}
    ~TAfterCall() { FLibrary.AfterCall(); }
    TAfterCall(const TAfterCall &) = delete;
    TAfterCall &operator=(const TAfterCall &) = delete;

private:
    TBaseDLL &FLibrary;
};

} // namespace

TFcuDLL::TFcuDLL(bool ALoad) : TBaseDLL(LibraryName(), false)
{
    if (ALoad)
        LoadLibrary();
}

bool TFcuDLL::IsReady(TFCUResponse &FCUResponse, const QString &CS, const QString &OrgNo,
                      const QString &CashRegisterMarking)
{
    AssertMainThread();
    LoadLibrary();
    if (FActive) {
        auto entry = reinterpret_cast<decltype(&::IsFiscalControlUnitReady)>(
            GetEntry(QStringLiteral("IsFiscalControlUnitReady")));
        BeforeCall(QStringLiteral("IsFiscalControlUnitReady"));
        // Built after BeforeCall, so AfterCall does not run when BeforeCall itself raises.
        TAfterCall after(*this);
        TFCUResponse response{};
        TLibText connectString;
        DeviceText::Put(CS, connectString);
        TFCUIdentification identification;
        DeviceText::Put(OrgNo, identification.OrgNo);
        DeviceText::Put(CashRegisterMarking, identification.CashRegisterMarking);
        entry(&response, connectString, &identification);
        FCUResponse = response;
        FActive = response.Success != 0;
        return FActive;
    }
    // A wrapper switched off while its library file exists leaves FCUResponse untouched, so the
    // caller must go by the result.
    if (!LibraryExists())
        DeviceText::Put(QStringLiteral("1. Check the library '") + GetFileName() +
                            QStringLiteral("' is available.\r2. Check the FCU on the network is available"),
                        FCUResponse.ErrorText);
    return false;
}

bool TFcuDLL::SendReceipt(TFCUResponse &FCUResponse, const QString &CS, const TFCUBillData &FCUReceiptData)
{
    AssertMainThread();
    LoadLibrary();
    if (!FActive)
        return false;
    auto entry = reinterpret_cast<decltype(&::RegisterBillWithFCU)>(GetEntry(QStringLiteral("RegisterBillWithFCU")));
    BeforeCall(QStringLiteral("RegisterBillWithFCU"));
    TAfterCall after(*this);
    TFCUResponse response{};
    TLibText connectString;
    DeviceText::Put(CS, connectString);
    TFCUBillData bill = FCUReceiptData;
    entry(&response, connectString, &bill);
    FCUResponse = response;
    // Unlike in IsReady, a refused bill leaves FActive alone, and the next bill is still tried.
    return response.Success != 0;
}

bool TFcuDLL::SystemExists() const
{
    return THotelSetupTX::SettingBool(TSetting::hsFiscalPrinterSweden, FHotelCustomerNumber);
}

TFcuDLL *TFiscalDLL::GetFCU(int32_t AHotelCustomerNumber)
{
    AssertMainThread();
    if (AHotelCustomerNumber <= 0)
        return UnitInstance.get();
    if (!UnitInstance)
        UnitInstance = std::make_unique<TFcuDLL>(false);
    // GetFCU(5) and then GetFCU(7) give the same pointer, which from then on serves hotel 7 for
    // both callers; FActive carries over.
    UnitInstance->SetHotelCustomerNumber(AHotelCustomerNumber);
    return UnitInstance.get();
}

void TFiscalDLL::Cleanup()
{
    // Pointers handed out by GetFCU dangle from here on.
    UnitInstance.reset();
}

namespace FiscalDLL {

void TUnitController::Initialization()
{
}

void TUnitController::Finalization()
{
    TFiscalDLL::Cleanup();
}

} // namespace FiscalDLL
