// The fiscal-control-unit double: the two entries of the fiscal library's interface, recording
// their calls (see DeviceDouble.h). The response's Success is the scripted value "Success"
// (1 unless scripted); the entry's own answer is its scripted result, which callers ignore.
#include "services/DeviceLibraries.h"

#include "DoubleRecorder.h"

using namespace DoubleRecorder;

namespace {

void FillResponse(TFCUResponse *AResponse)
{
    std::memset(AResponse, 0, sizeof(TFCUResponse));
    AResponse->Success = static_cast<TLibBool>(Value("Success", 1));
    Put(AResponse->ErrorText, DeviceDouble::ErrorText);
    Put(AResponse->ControlCode, DeviceDouble::ControlCode);
    Put(AResponse->DeviceManuFactureID, DeviceDouble::DeviceManuFactureID);
    AResponse->RetryOption = TRetryOptions::FixAndRetry;
    Put(AResponse->ReceivedErrorList, DeviceDouble::ReceivedErrorList);
    std::memset(AResponse->Status, DeviceDouble::StatusByte, sizeof AResponse->Status);
}

std::string Vat(const TFCUVat &AVat)
{
    return std::to_string(AVat.Rate) + ':' + std::to_string(AVat.Amount);
}

} // namespace

DOUBLE_EXPORT TLibBool IsFiscalControlUnitReady(TFCUResponse *Response, const uint8_t *ConnectString,
                                                TFCUIdentification *Identification)
{
    Record("IsFiscalControlUnitReady", S(ConnectString), S(Identification->OrgNo),
           S(Identification->CashRegisterMarking));
    FillResponse(Response);
    return static_cast<TLibBool>(Result("IsFiscalControlUnitReady"));
}

DOUBLE_EXPORT TLibBool RegisterBillWithFCU(TFCUResponse *Response, const uint8_t *ConnectString,
                                           TFCUBillData *BillData)
{
    Record("RegisterBillWithFCU", S(ConnectString), std::to_string(BillData->TimeStamp), S(BillData->OrgNo),
           S(BillData->Till_ID), S(BillData->BillNo), static_cast<int64_t>(BillData->BillType),
           BillData->SumValueOfCorrections, BillData->TotalSalesAmount, Vat(BillData->VAT1), Vat(BillData->VAT2),
           Vat(BillData->VAT3), Vat(BillData->VAT4));
    FillResponse(Response);
    return static_cast<TLibBool>(Result("RegisterBillWithFCU"));
}
