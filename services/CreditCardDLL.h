#pragma once

#include "services/BaseDLL.h"
#include "services/DeviceLibraries.h"

#include "framework/UnitController.h"

#include "platform/core/Format.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>
#include <functional>

// The answer of storing a card on a reservation.
enum class TAddCardError : uint8_t {
    aceNone,
    aceUnknown,
    aceCCSystemDoesNotExist,
    aceDLLnotFound,
    aceFunctionNotFoundInDLL,
    aceErrorInFunction,
    aceCardTypeNotsupported,
    aceUniqueIDAlreadyUsed,
    aceProcessingErrorSeeLog,
    aceCheckSumError,
};

// What the payment wrapper needs of the user interface; the widgets' unit installs it. Without
// it the card reader counts as off and is not switched, and the main window's id is 0.
struct TCreditCardDLLHooks
{
    // Whether the keyboard-wedge card reader is enabled, and switching it (with the source).
    std::function<bool()> CardReaderEnabled;
    std::function<void(bool, const QString &)> SetCardReaderEnabled;
    // The main form's window id, 0 without one.
    std::function<uintptr_t()> MainWindowHandle;
};

// The payment-terminal library: class functions only, over the one library instance of the
// unit (created, loaded, at the first use; freed at shutdown).
//
// Reservations are identified by "<reference>/<guest>"; the operations marked R* use
// "F<reference>" instead when the guest number is negative. The customer text is the guest's
// customer number. Every operation with a library call:
// 1. checks SystemExists for the hotel; without a payment system it answers true
//    (aceUnknown for AddCardToReservation) without calling, so manual card handling goes on;
// 2. switches the card reader off (BeforeCall);
// 3. looks up the entry, logs "TCreditCardDLL.<operation>" with its inputs and calls it;
// 4. an exception inside the call is logged ("TCreditCardDLL.<operation> Dll Method Error")
//    and answers false (aceUnknown): a failed charge or check-out is never reported as done;
// 5. restores the card reader (AfterCall) and logs "TCreditCardDLL.<operation> Result".
// Card numbers reach the log only masked (TCreditCard::BlurCardNumber). Main thread only
// (asserted in debug builds).
class TCreditCardDLL : public TBaseDLL
{
    ORVANTA_CLASS(TCreditCardDLL)
public:
    // The library's file name as the suite knows it (its Linux file is libOrvantaCardTerminal.so).
    static QString LibraryName() { return QStringLiteral("OrvantaCardTerminal.dll"); }

    // Checks the payment system for the hotel (a positive number becomes the current hotel).
    // Not enabled: inactive, false. The first time (and after Reset) the library is asked
    // ("CreditCardSystemPresent"): terminal based, active is whether a terminal is attached;
    // else active is the library's answer. Answers the active flag when terminal based, else
    // true.
    static bool SystemExists(int32_t AHotelCustomerNumber);
    // The integer setting hsCreditCardInterFace of the hotel above 0 and the library's file
    // in the program folder.
    static bool IsEnabled(int32_t AHotelCustomerNumber);
    // SystemExists; terminal based, active follows the terminal (logging ".Active" when that
    // turns it off). Present and active.
    static bool Active(int32_t AHotelCustomerNumber);
    static bool Connected();
    static bool TerminalBased();
    // Active, no terminal, terminal based not known, no current hotel; logs ".Reset".
    static void Reset();

    // "AddXternalCardData": 1 aceNone, 0 aceCheckSumError, -1 aceProcessingErrorSeeLog,
    // -2 aceUniqueIDAlreadyUsed, -3 aceCCSystemDoesNotExist, -4 aceCardTypeNotsupported, else
    // aceUnknown. The expiry passes as two-digit year and month.
    static TAddCardError AddCardToReservation(uintptr_t AHandle, int32_t AReferenceNumber, int32_t AGuestNumber,
                                              const QString &ACreditCardNumber, TDateTime AExpireDate,
                                              int32_t AHotelCustomerNumber, int32_t AUserIDNumber);
    static bool CancelCreditCard(TCreditCardError &ErrorType, int32_t ReferenceNumber, int32_t GuestNumber,
                                 int32_t GuestCustomerNumber, int32_t GTN, int32_t HotelCustomerNumber,
                                 int32_t UserIdNumber);
    static bool CancelUnusedCreditCards(int32_t ReferenceNumber, int32_t GuestNumber, int32_t HotelCustomerNumber,
                                        int32_t UserIdNumber);
    // On true the library's transaction number becomes OpenTransactionNumber.
    static bool ChargeCreditCard(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                 Currency Amount, QString &OpenTransactionNumber, TBillCardInfo &BillCardInfo,
                                 bool Credit, int32_t HotelCustomerNumber, int32_t UserIdNumber);
    static bool ChargeCreditCardTId(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                    Currency &Amount, int32_t GTN, Currency &FeeAmount, TBillCardInfo &BillCardInfo,
                                    bool Credit, int32_t HotelCustomerNumber, int32_t UserIdNumber);
    static bool CheckInCreditCard(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                  Currency Amount, uintptr_t AHandle, uintptr_t hPrintHandle,
                                  int32_t HotelCustomerNumber, int32_t UserIdNumber);
    static bool CheckOut(TCreditCardError &ErrorType, int32_t ReferenceNumber, int32_t GuestNumber,
                         int32_t GuestCustomerNumber, Currency TipsAmount, Currency ExtraAmount,
                         const QString &OpenTransactionNumber, int32_t HotelCustomerNumber, int32_t UserIdNumber);
    // False exactly when the library answers 2.
    static bool CheckoutId(TCreditCardError &ErrorType, int32_t ReferenceNumber, int32_t GuestNumber,
                           int32_t GuestCustomerNumber, Currency TipsAmount, Currency &FeeAmount, int32_t GTN,
                           TBillCardInfo &BillCardInfo, int32_t HotelCustomerNumber, int32_t UserIdNumber);
    static bool VerifyCreditCard(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                 uintptr_t AHandle, uintptr_t hPrintHandle, int32_t HotelCustomerNumber,
                                 int32_t UserIdNumber);
    static bool OpenHeap(uintptr_t AHandle, int32_t AHotelCustomerNumber, int32_t AUserIdNumber);
    static bool CloseHeap(uintptr_t AHandle, int32_t AHotelCustomerNumber, int32_t AUserIdNumber);
    static bool FlushAllTerminals(int32_t AHotelCustomerNumber, int32_t AUserIdNumber);
    static bool SelectWifiTerm(int32_t AHotelCustomerNumber, int32_t AUserIdNumber);
    // Passes the file's bytes; a file that cannot be read answers false without calling.
    static bool PrintPDFOnWiFiTerm(const QString &FileName, int32_t HotelCustomerNumber);

    // The open authorised amount of the reservation (R*), on the default state; 0 without rows.
    static Currency AutorizedAmount(int32_t AReferenceNumber, int32_t AGuestNumber);
    // Whether an open, unclosed card authorisation exists; a negative guest number matches
    // every guest of the reference. A database error logs "Checking if CardAuthorized failed!"
    // and answers false.
    static bool CardAuthorized(int32_t AReferenceNumber, int32_t AGuestNumber);
    static int32_t ChargedOnlyTransactionCount(int32_t AReferenceNumber, int32_t AGuestNumber);

    // The identifiers of a reservation: "<reference>/<guest>", and the R* form.
    static QString Reservation(int32_t AReferenceNumber, int32_t AGuestNumber);
    static QString ReservationR(int32_t AReferenceNumber, int32_t AGuestNumber);

    static void SetHooks(TCreditCardDLLHooks AHooks);
    static const TCreditCardDLLHooks &Hooks();
    // Frees the unit's library instance and forgets the main window's id (the unit's shutdown).
    static void FreeInstance();
    // The unit's instance, nullptr before the first use.
    static TCreditCardDLL *Instance();

    void BeforeCall(const QString &AProcName) override;
    void AfterCall() override;

private:
    TCreditCardDLL();
    static TCreditCardDLL &Library();
    template <typename TResult, typename TCall, typename TResults>
    static TResult Call(const QString &AOperation, const char *AEntry, int32_t AHotelCustomerNumber,
                        TResult AAbsent, TResult AFailed, const QString &AInputNames, const TVarRecs &AInputs,
                        TCall ACall, const QString &AResultNames, TResults AResults);
};

namespace CreditCardDLL {

// Start-up runs Reset; shutdown frees the library instance.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace CreditCardDLL
