// The payment-terminal double: every entry of the payment library's interface, recording its
// calls (see DeviceDouble.h). Built without "ChargeCard" when DOUBLE_WITHOUT_CHARGE_CARD is set.
#include "services/DeviceLibraries.h"

#include "DoubleRecorder.h"

using namespace DoubleRecorder;

namespace {

// Address of the caller's flag from the latest CreditCardSystemPresent, null until the first one.
// The double does not own it: the caller's variable must stay alive as long as
// DoubleWriteTerminalAttached may write to it.
TLibBool *KeptTerminalAttached = nullptr;

// Fills the record with the constants of DeviceDouble, so tests can compare every field with a
// known value. Scripted values have no influence on it.
void FillBillCardInfo(TBillCardInfo *AInfo)
{
    // Clears the whole record first, so nothing the caller left in it can pass for an answer of
    // the device.
    std::memset(AInfo, 0, sizeof(TBillCardInfo));
    // The field's size is taken from its array type. "INST0001" is stored as the length byte 8
    // followed by its eight characters, and a text too long for the field is cut.
    Put(AInfo->InstallNumber, DeviceDouble::InstallNumber);
    Put(AInfo->Card_Number_CustCopy, DeviceDouble::CardNumberCustCopy);
    Put(AInfo->Card_Number_HotCopy, DeviceDouble::CardNumberHotCopy);
    Put(AInfo->CardTypeText, DeviceDouble::CardTypeText);
    Put(AInfo->CardTypeNo, DeviceDouble::CardTypeNo);
    Put(AInfo->ExpiryDate, DeviceDouble::ExpiryDate);
    AInfo->ContoCredit = DeviceDouble::ContoCredit;
    Put(AInfo->ContoCreditText, DeviceDouble::ContoCreditText);
    Put(AInfo->ResearchNumber, DeviceDouble::ResearchNumber);
    AInfo->PinOrSign = DeviceDouble::PinOrSign;
    Put(AInfo->AuthorizationCode, DeviceDouble::AuthorizationCode);
    Put(AInfo->AuthorizationStatus, DeviceDouble::AuthorizationStatus);
    // Amounts count in 1/10000, so 1234500 stands for 123.45 and the cash-back of 50000 for 5.00.
    AInfo->ConsumedAmount = DeviceDouble::ConsumedAmount;
    AInfo->CashBackAmount = DeviceDouble::CashBackAmount;
    Put(AInfo->PText, DeviceDouble::PText);
    // The two bills are passed as pointers to string constants, not copied into the record. They
    // stay valid while the library is loaded, and the receiver must not free them.
    AInfo->PreformattedBill_CustCopy = DeviceDouble::BillCustCopy;
    AInfo->PreformattedBill_HotCopy = DeviceDouble::BillHotCopy;
}

// Handles are recorded as signed decimals, so one with its top bit set appears as a negative
// number.
int64_t H(uintptr_t AHandle)
{
    return static_cast<int64_t>(AHandle);
}

// The scripted answer of an entry as the library's boolean; without a script it is 1, so calls
// succeed by default.
TLibBool B(const char *AEntry)
{
    return static_cast<TLibBool>(Result(AEntry));
}

// Overwrites the caller's value even when nothing is scripted: the error type then becomes 0.
// Entries call it after Record, which needs the value as it came in.
void SetErrorType(TCreditCardError *AErrorType)
{
    *AErrorType = static_cast<TCreditCardError>(Value("ErrorType"));
}

} // namespace

// Reports the system state through three flags. Unless scripted, TerminalBased and
// TerminalAttached come back as 0 and InterfaceActive as 1.
DOUBLE_EXPORT TLibBool CreditCardSystemPresent(uintptr_t hApp, TLibBool *TerminalBased, TLibBool *TerminalAttached,
                                               TLibBool *InterfaceActive, int32_t HotelCustomerNumber, int32_t AFlag)
{
    // Must run before the flags are written, as the line shows what the caller passed in. If the
    // entry is set to raise, it ends here and the flags and the kept address remain unchanged.
    Record("CreditCardSystemPresent", H(hApp), *TerminalBased, *TerminalAttached, *InterfaceActive,
           HotelCustomerNumber, AFlag);
    *TerminalBased = static_cast<TLibBool>(Value("TerminalBased"));
    *TerminalAttached = static_cast<TLibBool>(Value("TerminalAttached"));
    // Keeps the address, not the value, so that a test can later change the flag behind the
    // caller's back.
    KeptTerminalAttached = TerminalAttached;
    *InterfaceActive = static_cast<TLibBool>(Value("InterfaceActive", 1));
    return B("CreditCardSystemPresent");
}

DOUBLE_EXPORT int32_t AddXternalCardData(uintptr_t Handle, const uint8_t *Reservation, const uint8_t *CardNumber,
                                         const uint8_t *ExpiryYear, const uint8_t *ExpiryMonth,
                                         int32_t HotelCustomerNumber, int32_t UserNumber)
{
    Record("AddXternalCardData", H(Handle), S(Reservation), S(CardNumber), S(ExpiryYear), S(ExpiryMonth),
           HotelCustomerNumber, UserNumber);
    // This entry answers a number instead of a boolean, so a test can script any 32-bit code; the
    // default is again 1.
    return static_cast<int32_t>(Result("AddXternalCardData"));
}

DOUBLE_EXPORT TLibBool CancelCardTID(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer, int32_t GTN,
                                     TCreditCardError *ErrorType, int32_t HotelCustomerNumber, int32_t UserNumber,
                                     uintptr_t hPrint)
{
    // ErrorType is read here as an incoming value, so the caller has to initialize it even though
    // the entry replaces it afterwards.
    Record("CancelCardTID", H(hApp), S(Reservation), S(Customer), GTN, static_cast<int64_t>(*ErrorType),
           HotelCustomerNumber, UserNumber, H(hPrint));
    SetErrorType(ErrorType);
    return B("CancelCardTID");
}

DOUBLE_EXPORT TLibBool CancelUnusedCards(uintptr_t hApp, const uint8_t *Reservation, int32_t HotelCustomerNumber,
                                         int32_t UserNumber, uintptr_t hPrint)
{
    // There are no out-arguments here; the scripted result is the whole answer.
    Record("CancelUnusedCards", H(hApp), S(Reservation), HotelCustomerNumber, UserNumber, H(hPrint));
    return B("CancelUnusedCards");
}

#ifndef DOUBLE_WITHOUT_CHARGE_CARD
DOUBLE_EXPORT TLibBool ChargeCard(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer, int64_t Amount,
                                  uint8_t *TransactionNumber, int32_t MaxLength, TBillCardInfo *BillCardInfo,
                                  TLibBool Credit, int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint)
{
    // TransactionNumber and BillCardInfo are pure outputs and are left out of the line; MaxLength
    // is recorded in their place.
    Record("ChargeCard", H(hApp), S(Reservation), S(Customer), Amount, MaxLength, Credit, HotelCustomerNumber,
           UserNumber, H(hPrint));
    // The buffer needs MaxLength + 1 bytes, one for the length byte and the rest for characters.
    // With MaxLength 20, 21 bytes are cleared and at most 20 characters stored. Without a scripted
    // text the result is an empty string.
    Put(TransactionNumber, MaxLength + 1, Text("TransactionNumber").c_str());
    FillBillCardInfo(BillCardInfo);
    return B("ChargeCard");
}
#endif

// Differs from ChargeCard in that Amount and FeeAmount travel both ways: their incoming values are
// recorded, and they keep them unless a test scripts others.
DOUBLE_EXPORT TLibBool ChargeCardTID(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer,
                                     int64_t *Amount, uint8_t *TransactionNumber, int32_t MaxLength, int32_t GTN,
                                     int64_t *FeeAmount, TBillCardInfo *BillCardInfo, TLibBool Credit,
                                     int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint)
{
    Record("ChargeCardTID", H(hApp), S(Reservation), S(Customer), *Amount, MaxLength, GTN, *FeeAmount, Credit,
           HotelCustomerNumber, UserNumber, H(hPrint));
    Put(TransactionNumber, MaxLength + 1, Text("TransactionNumber").c_str());
    *Amount = Value("Amount", *Amount);
    *FeeAmount = Value("FeeAmount", *FeeAmount);
    FillBillCardInfo(BillCardInfo);
    return B("ChargeCardTID");
}

DOUBLE_EXPORT TLibBool CheckInCard(uintptr_t Handle, const uint8_t *Reservation, const uint8_t *Customer,
                                   int64_t Amount, int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint)
{
    Record("CheckInCard", H(Handle), S(Reservation), S(Customer), Amount, HotelCustomerNumber, UserNumber, H(hPrint));
    return B("CheckInCard");
}

DOUBLE_EXPORT TLibBool CheckOutCard(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer,
                                    int64_t TipsAmount, int64_t ExtraAmount, const uint8_t *OpenTransactionNumber,
                                    TCreditCardError *ErrorType, int32_t HotelCustomerNumber, int32_t UserNumber,
                                    uintptr_t hPrint)
{
    // The open transaction number is an input here and is recorded as text, unlike the number
    // ChargeCard hands out.
    Record("CheckOutCard", H(hApp), S(Reservation), S(Customer), TipsAmount, ExtraAmount, S(OpenTransactionNumber),
           static_cast<int64_t>(*ErrorType), HotelCustomerNumber, UserNumber, H(hPrint));
    SetErrorType(ErrorType);
    return B("CheckOutCard");
}

// Combines a check-out with the bill record of a charge: fee, error type and card record are all
// filled before the answer.
DOUBLE_EXPORT uint8_t CheckOutCardWithFinalBillReturnedTID(uintptr_t hApp, const uint8_t *Reservation,
                                                           const uint8_t *Customer, int64_t TipsAmount,
                                                           int64_t ExtraAmount, int32_t GTN, int64_t *FeeAmount,
                                                           TCreditCardError *ErrorType, TBillCardInfo *BillCardInfo,
                                                           int32_t HotelCustomerNumber, int32_t UserNumber,
                                                           uintptr_t hPrint)
{
    Record("CheckOutCardWithFinalBillReturnedTID", H(hApp), S(Reservation), S(Customer), TipsAmount, ExtraAmount, GTN,
           *FeeAmount, static_cast<int64_t>(*ErrorType), HotelCustomerNumber, UserNumber, H(hPrint));
    *FeeAmount = Value("FeeAmount", *FeeAmount);
    SetErrorType(ErrorType);
    FillBillCardInfo(BillCardInfo);
    // The answer is a byte, not a boolean, so a scripted result should lie in 0 to 255; 256 would
    // arrive as 0.
    return static_cast<uint8_t>(Result("CheckOutCardWithFinalBillReturnedTID"));
}

DOUBLE_EXPORT TLibBool ValidateCard(uintptr_t Handle, const uint8_t *Reservation, const uint8_t *Customer,
                                    int32_t AZero, int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint)
{
    // AZero is recorded as passed, not checked, so a test sees in the line whether the wrapper
    // really sent 0.
    Record("ValidateCard", H(Handle), S(Reservation), S(Customer), AZero, HotelCustomerNumber, UserNumber, H(hPrint));
    return B("ValidateCard");
}

DOUBLE_EXPORT TLibBool OpenCurrentHeap(uintptr_t Handle, int32_t HotelCustomerNumber, int32_t UserNumber)
{
    Record("OpenCurrentHeap", H(Handle), HotelCustomerNumber, UserNumber);
    return B("OpenCurrentHeap");
}

DOUBLE_EXPORT TLibBool CloseCurrentHeap(uintptr_t Handle, int32_t HotelCustomerNumber, int32_t UserNumber,
                                        int32_t AZero)
{
    // Here AZero is the last argument, while ValidateCard has it before the customer number; the
    // recorded line keeps the order of the signature.
    Record("CloseCurrentHeap", H(Handle), HotelCustomerNumber, UserNumber, AZero);
    return B("CloseCurrentHeap");
}

DOUBLE_EXPORT TLibBool RetrieveAllTerminalLogsAndReports(uintptr_t hApp, int32_t HotelCustomerNumber,
                                                         int32_t UserNumber, int32_t AZero)
{
    Record("RetrieveAllTerminalLogsAndReports", H(hApp), HotelCustomerNumber, UserNumber, AZero);
    return B("RetrieveAllTerminalLogsAndReports");
}

DOUBLE_EXPORT TLibBool SelectWiFiTerm(uintptr_t Handle, int32_t HotelCustomerNumber, int32_t UserNumber)
{
    Record("SelectWiFiTerm", H(Handle), HotelCustomerNumber, UserNumber);
    return B("SelectWiFiTerm");
}

DOUBLE_EXPORT TLibBool PrintThisPDFStreamOnWiFiTerm(uintptr_t Handle, const uint8_t *Data, int64_t Length,
                                                    int32_t HotelCustomerNumber, int32_t AFlag)
{
    // Data is a plain block of Length bytes without a length byte in front, so S does not fit.
    // Building the string from pointer and length keeps zero bytes inside the PDF; Length must not
    // be negative.
    Record("PrintThisPDFStreamOnWiFiTerm", H(Handle),
           std::string(reinterpret_cast<const char *>(Data), static_cast<size_t>(Length)), Length,
           HotelCustomerNumber, AFlag);
    return B("PrintThisPDFStreamOnWiFiTerm");
}

// Writes to the caller's variable directly, outside any device call, and adds no line to the
// record.
DOUBLE_EXPORT bool DoubleWriteTerminalAttached(uint8_t AValue)
{
    // No system check has stored an address yet, so there is nothing to write to.
    if (!KeptTerminalAttached)
        return false;
    *KeptTerminalAttached = AValue;
    return true;
}
