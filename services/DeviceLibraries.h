#pragma once

// The interface of the two device libraries the suite loads at run time: the payment-terminal
// library (TCreditCardDLL) and the fiscal-control-unit library (TFcuDLL). Any shared library
// that exports these entries with these arguments serves. The entries use the platform's C
// calling convention (extern "C"); every argument is passed in the order declared.
//
// Argument kinds:
// - a text ("S") is a buffer of 256 bytes passed by address: byte 0 the length, then up to 255
//   characters in Windows-1252. The library reads the length, never a terminating zero.
// - numbers are int32_t; an amount (Currency) is int64_t, the value times 10000;
// - a Boolean is one byte (0 false, anything else true); window and print handles are uintptr_t;
// - a "var" argument is a pointer the library may write through.
//
// Records are byte-packed; their offsets are fixed and checked below. A text field of a record
// has the same form as "S", sized as declared (its length byte included).

#include <cstddef>
#include <cstdint>

using TLibText = uint8_t[256];
using TLibBool = uint8_t;

// The error kind the payment library returns through its ErrorType arguments (one byte).
enum class TCreditCardError : uint8_t { cceNone, cceUnspecified, cceRecNotFound };

// What the fiscal unit's response advises after a failure.
enum class TRetryOptions : uint8_t { NA, RetryNow, FixAndRetry, CallSupport };
// The kind of bill registered with the fiscal unit.
enum class TFCUBillType : uint8_t { NORMAL, CARBONCOPY, PRACTICE, PROFORMA };

#pragma pack(push, 1)

// What the payment library reports of a charge. The two bill texts are the library's own
// zero-terminated texts (8-byte pointers on this platform), valid until its next call.
struct TBillCardInfo
{
    uint8_t InstallNumber[9];
    uint8_t Card_Number_CustCopy[31];
    uint8_t Card_Number_HotCopy[31];
    uint8_t CardTypeText[14];
    uint8_t CardTypeNo[3];
    uint8_t ExpiryDate[5];
    char ContoCredit;
    uint8_t ContoCreditText[7];
    uint8_t ResearchNumber[11];
    char PinOrSign;
    uint8_t AuthorizationCode[11];
    uint8_t AuthorizationStatus[4];
    int64_t ConsumedAmount;
    int64_t CashBackAmount;
    uint8_t PText[104];
    const char *PreformattedBill_CustCopy;
    const char *PreformattedBill_HotCopy;
};

// The fiscal unit's answer to a readiness check or a bill registration.
struct TFCUResponse
{
    TLibBool Success;
    uint8_t ErrorText[256];
    uint8_t ControlCode[33];
    uint8_t DeviceManuFactureID[18];
    TRetryOptions RetryOption;
    uint8_t ReceivedErrorList[256];
    uint8_t Padding[3];
    // The library's own status; not read by the suite.
    uint8_t Status[272];
};

// One VAT rate with its amount.
struct TFCUVat
{
    int64_t Rate;
    int64_t Amount;
};

// A bill as registered with the fiscal unit.
struct TFCUBillData
{
    double TimeStamp;
    uint8_t OrgNo[11];
    uint8_t Till_ID[17];
    uint8_t BillNo[13];
    TFCUBillType BillType;
    uint8_t Padding[6];
    int64_t SumValueOfCorrections;
    int64_t TotalSalesAmount;
    TFCUVat VAT1;
    TFCUVat VAT2;
    TFCUVat VAT3;
    TFCUVat VAT4;
};

// The identification of the cash register at a readiness check.
struct TFCUIdentification
{
    uint8_t OrgNo[11];
    uint8_t CashRegisterMarking[17];
};

#pragma pack(pop)

static_assert(offsetof(TBillCardInfo, Card_Number_CustCopy) == 9);
static_assert(offsetof(TBillCardInfo, Card_Number_HotCopy) == 40);
static_assert(offsetof(TBillCardInfo, CardTypeText) == 71);
static_assert(offsetof(TBillCardInfo, CardTypeNo) == 85);
static_assert(offsetof(TBillCardInfo, ExpiryDate) == 88);
static_assert(offsetof(TBillCardInfo, ContoCredit) == 93);
static_assert(offsetof(TBillCardInfo, ContoCreditText) == 94);
static_assert(offsetof(TBillCardInfo, ResearchNumber) == 101);
static_assert(offsetof(TBillCardInfo, PinOrSign) == 112);
static_assert(offsetof(TBillCardInfo, AuthorizationCode) == 113);
static_assert(offsetof(TBillCardInfo, AuthorizationStatus) == 124);
static_assert(offsetof(TBillCardInfo, ConsumedAmount) == 128);
static_assert(offsetof(TBillCardInfo, CashBackAmount) == 136);
static_assert(offsetof(TBillCardInfo, PText) == 144);
static_assert(offsetof(TBillCardInfo, PreformattedBill_CustCopy) == 248);
static_assert(offsetof(TBillCardInfo, PreformattedBill_HotCopy) == 256);
static_assert(sizeof(TBillCardInfo) == 264);

static_assert(offsetof(TFCUResponse, ErrorText) == 1);
static_assert(offsetof(TFCUResponse, ControlCode) == 257);
static_assert(offsetof(TFCUResponse, DeviceManuFactureID) == 290);
static_assert(offsetof(TFCUResponse, RetryOption) == 308);
static_assert(offsetof(TFCUResponse, ReceivedErrorList) == 309);
static_assert(offsetof(TFCUResponse, Status) == 568);
static_assert(sizeof(TFCUResponse) == 840);

static_assert(sizeof(TFCUVat) == 16);
static_assert(offsetof(TFCUBillData, OrgNo) == 8);
static_assert(offsetof(TFCUBillData, Till_ID) == 19);
static_assert(offsetof(TFCUBillData, BillNo) == 36);
static_assert(offsetof(TFCUBillData, BillType) == 49);
static_assert(offsetof(TFCUBillData, SumValueOfCorrections) == 56);
static_assert(offsetof(TFCUBillData, TotalSalesAmount) == 64);
static_assert(offsetof(TFCUBillData, VAT1) == 72);
static_assert(offsetof(TFCUBillData, VAT2) == 88);
static_assert(offsetof(TFCUBillData, VAT3) == 104);
static_assert(offsetof(TFCUBillData, VAT4) == 120);
static_assert(sizeof(TFCUBillData) == 136);

static_assert(offsetof(TFCUIdentification, CashRegisterMarking) == 11);
static_assert(sizeof(TFCUIdentification) == 28);

extern "C" {

// --- The payment-terminal library ---

// Whether a payment system is present for the hotel; fills whether it works through terminals,
// whether one is attached, and whether its interface is active. AFlag is 1. TerminalAttached and
// InterfaceActive point to the caller's state, valid for the rest of the process: the library may
// keep them and write a terminal's coming and going later.
TLibBool CreditCardSystemPresent(uintptr_t hApp, TLibBool *TerminalBased, TLibBool *TerminalAttached,
                                 TLibBool *InterfaceActive, int32_t HotelCustomerNumber, int32_t AFlag);
// Stores a card on a reservation: 1 stored, 0 checksum error, -1 processing error (see the
// library's log), -2 unique id already used, -3 no payment system, -4 card type not supported.
int32_t AddXternalCardData(uintptr_t Handle, const uint8_t *Reservation, const uint8_t *CardNumber,
                           const uint8_t *ExpiryYear, const uint8_t *ExpiryMonth, int32_t HotelCustomerNumber,
                           int32_t UserNumber);
TLibBool CancelCardTID(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer, int32_t GTN,
                       TCreditCardError *ErrorType, int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint);
TLibBool CancelUnusedCards(uintptr_t hApp, const uint8_t *Reservation, int32_t HotelCustomerNumber, int32_t UserNumber,
                           uintptr_t hPrint);
// Writes the open transaction's number (up to MaxLength characters) into TransactionNumber.
TLibBool ChargeCard(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer, int64_t Amount,
                    uint8_t *TransactionNumber, int32_t MaxLength, TBillCardInfo *BillCardInfo, TLibBool Credit,
                    int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint);
TLibBool ChargeCardTID(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer, int64_t *Amount,
                       uint8_t *TransactionNumber, int32_t MaxLength, int32_t GTN, int64_t *FeeAmount,
                       TBillCardInfo *BillCardInfo, TLibBool Credit, int32_t HotelCustomerNumber, int32_t UserNumber,
                       uintptr_t hPrint);
TLibBool CheckInCard(uintptr_t Handle, const uint8_t *Reservation, const uint8_t *Customer, int64_t Amount,
                     int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint);
TLibBool CheckOutCard(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer, int64_t TipsAmount,
                      int64_t ExtraAmount, const uint8_t *OpenTransactionNumber, TCreditCardError *ErrorType,
                      int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint);
// Answers 2 on failure, any other value on success.
uint8_t CheckOutCardWithFinalBillReturnedTID(uintptr_t hApp, const uint8_t *Reservation, const uint8_t *Customer,
                                             int64_t TipsAmount, int64_t ExtraAmount, int32_t GTN, int64_t *FeeAmount,
                                             TCreditCardError *ErrorType, TBillCardInfo *BillCardInfo,
                                             int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint);
TLibBool ValidateCard(uintptr_t Handle, const uint8_t *Reservation, const uint8_t *Customer, int32_t AZero,
                      int32_t HotelCustomerNumber, int32_t UserNumber, uintptr_t hPrint);
TLibBool OpenCurrentHeap(uintptr_t Handle, int32_t HotelCustomerNumber, int32_t UserNumber);
TLibBool CloseCurrentHeap(uintptr_t Handle, int32_t HotelCustomerNumber, int32_t UserNumber, int32_t AZero);
TLibBool RetrieveAllTerminalLogsAndReports(uintptr_t hApp, int32_t HotelCustomerNumber, int32_t UserNumber,
                                           int32_t AZero);
TLibBool SelectWiFiTerm(uintptr_t Handle, int32_t HotelCustomerNumber, int32_t UserNumber);
// Prints a PDF document, given as its bytes; AFlag is 1.
TLibBool PrintThisPDFStreamOnWiFiTerm(uintptr_t Handle, const uint8_t *Data, int64_t Length,
                                      int32_t HotelCustomerNumber, int32_t AFlag);

// --- The fiscal-control-unit library ---

// Checks the unit at the connect string; fills the response. The answer is not used: the
// response's Success is.
TLibBool IsFiscalControlUnitReady(TFCUResponse *Response, const uint8_t *ConnectString,
                                  TFCUIdentification *Identification);
// Registers a bill; fills the response. The answer is not used: the response's Success is.
TLibBool RegisterBillWithFCU(TFCUResponse *Response, const uint8_t *ConnectString, TFCUBillData *BillData);

} // extern "C"
