/*
 * Guards the calls into an external card payment library and reads the card records kept for
 * reservations. An operation turns its arguments into library texts and hands a lambda to Call,
 * which checks SystemExists, switches the card reader off, runs the entry, logs inputs and results
 * with card numbers masked, and restores the reader. Presence and terminal data sit in one
 * unlocked State, filled by a single query to the library and reused until Reset, so the calls
 * belong on the main thread. The unit controller resets that state at start and frees the library
 * object at the end. The reservation queries go straight to the database and do not need the
 * library.
 */
#include "services/CreditCardDLL.h"

#include "services/CreditCard.h"

#include "business/HotelSetupTX.h"

#include "framework/BaseX.h"
#include "framework/FileLog.h"

#include "platform/core/Thread.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// The unit state.
struct TState
{
    // Fetched from the MainWindowHandle hook when SystemExists queries the library, and kept
    // through Reset; only FreeInstance clears it.
    uintptr_t hApp = 0;
    uintptr_t hPrint = 0;
    // The last positive number given to SystemExists; a call with zero or a negative number falls
    // back on it.
    int32_t HotelCustomerNumber = 0;
    // Empty means the library has not been asked since the last Reset. Once it holds a value,
    // SystemExists answers from State without asking again.
    std::optional<bool> TerminalBased;
    // Filled by the library, which may keep their addresses and update them later.
    TLibBool TerminalAttached = 0;
    TLibBool InterfaceActive = 0;
    // For a terminal based system this follows TerminalAttached; otherwise it holds the library's
    // own answer to the presence query. SystemExists also sets it to false when the interface is
    // not enabled.
    bool Active = true;
    // There is one slot only, so BeforeCall and AfterCall pairs must not nest: an inner BeforeCall
    // would save the already disabled state, and the outer AfterCall would then leave the reader
    // off.
    bool SavedReaderEnabled = false;
};

TState State;
TCreditCardDLLHooks InstalledHooks;
std::unique_ptr<TCreditCardDLL> UnitInstance;

// State has no lock, so this check stands in for one. Q_ASSERT_X does nothing in builds with Qt's
// assertions disabled, so there the rule rests on the callers. SystemExists runs it, which covers
// Active and the operations that go through Call.
void AssertMainThread()
{
    Q_ASSERT_X(TThread::IsMainThread(), "TCreditCardDLL", "used off the main thread");
}

QString Method(const QString &AOperation)
{
    return TCreditCardDLL::StaticClassName() + u'.' + AOperation;
}

// ANames is a semicolon separated list whose order must match AValues, since names and values are
// paired by position. Nothing is written when SilentLog gives no log. Values arrive here as they
// will be logged, so callers must mask card numbers first.
void LogInfo(const QString &AMethod, const QString &ANames, const TVarRecs &AValues)
{
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letInfo, AMethod, ANames, AValues, TParamPrintStyle::ppsBasic);
}

// Restores the card reader on every way out of a library call.
class TAfterCall
{
public:
    // Create it directly after BeforeCall: the destructor restores whatever BeforeCall saved, also
    // when a later statement returns early or throws.
    explicit TAfterCall(TBaseDLL &ALibrary) : FLibrary(ALibrary) {}
    ~TAfterCall() { FLibrary.AfterCall(); }
    // A copy would restore the reader a second time, possibly after another call had already
    // disabled it.
    TAfterCall(const TAfterCall &) = delete;
    TAfterCall &operator=(const TAfterCall &) = delete;

private:
    TBaseDLL &FLibrary;
};

// A text argument.
struct TText
{
    // The buffer lives as long as the object. The operations therefore make these as named locals
    // inside their lambda, where they last until the library entry has returned.
    explicit TText(const QString &AText) { DeviceText::Put(AText, Buffer); }
    TLibText Buffer;
};

QString CustomerText(int32_t ACustomerNumber)
{
    return QString::number(ACustomerNumber);
}

// The order must stay in step with BillCardInfoValues, as the two lists are matched by position in
// the log.
QString BillCardInfoNames()
{
    return QStringLiteral("CardNumberCustCopy;CardNumberHotCopy;CardTypeNo;AuthorizationCode;ConsumedAmount");
}

// Both card numbers are masked before they reach the log: a 16 digit number keeps its first six
// and last four digits with six "X" between. The amount comes from the library as an integer count
// of currency units and is converted back for logging.
TVarRecs BillCardInfoValues(const TBillCardInfo &AInfo)
{
    return {TCreditCard::BlurCardNumber(DeviceText::Get(AInfo.Card_Number_CustCopy)),
            TCreditCard::BlurCardNumber(DeviceText::Get(AInfo.Card_Number_HotCopy)),
            DeviceText::Get(AInfo.CardTypeNo), DeviceText::Get(AInfo.AuthorizationCode),
            Currency::FromUnits(AInfo.ConsumedAmount)};
}

// AFirst is taken by value, so the second list is appended to this function's own copy. Callers
// put the call's result first and the bill fields after it, in the order of the joined names.
TVarRecs Join(TVarRecs AFirst, const TVarRecs &ASecond)
{
    AFirst.insert(AFirst.end(), ASecond.begin(), ASecond.end());
    return AFirst;
}

} // namespace

TCreditCardDLL::TCreditCardDLL() : TBaseDLL(LibraryName(), false)
{
    LoadLibrary();
}

TCreditCardDLL *TCreditCardDLL::Instance()
{
    // May be null: unlike Library, this does not create the object.
    return UnitInstance.get();
}

TCreditCardDLL &TCreditCardDLL::Library()
{
    // The object is created on first use, and its constructor loads the library, so nothing is
    // loaded merely by starting the unit.
    if (!UnitInstance)
        UnitInstance.reset(new TCreditCardDLL());
    return *UnitInstance;
}

void TCreditCardDLL::FreeInstance()
{
    // Only the object and the window handle go; the other State values stay until Reset. A later
    // Library call would create a new object.
    UnitInstance.reset();
    // The main window is gone with the unit.
    State.hApp = 0;
}

void TCreditCardDLL::SetHooks(TCreditCardDLLHooks AHooks)
{
    // Replaces the whole set at once. Each hook may be left empty, as it is tested before it is
    // called.
    InstalledHooks = std::move(AHooks);
}

const TCreditCardDLLHooks &TCreditCardDLL::Hooks()
{
    return InstalledHooks;
}

void TCreditCardDLL::BeforeCall(const QString &)
{
    // The state must be read before the reader is switched off, or AfterCall would restore the
    // disabled state. Without a CardReaderEnabled hook the saved value is false, so the reading
    // and the setting hook belong together.
    State.SavedReaderEnabled = InstalledHooks.CardReaderEnabled ? InstalledHooks.CardReaderEnabled() : false;
    if (InstalledHooks.SetCardReaderEnabled)
        InstalledHooks.SetCardReaderEnabled(false, ClassName() + QStringLiteral(".BeforeCall"));
}

void TCreditCardDLL::AfterCall()
{
    if (InstalledHooks.SetCardReaderEnabled)
        InstalledHooks.SetCardReaderEnabled(State.SavedReaderEnabled, ClassName() + QStringLiteral(".AfterCall"));
}

// The key under which the library and the card records know a guest's reservation: reference 1234
// and guest 2 give "1234/2". A negative guest number is not treated specially here; ReservationR
// does that.
QString TCreditCardDLL::Reservation(int32_t AReferenceNumber, int32_t AGuestNumber)
{
    return QString::number(AReferenceNumber) + u'/' + QString::number(AGuestNumber);
}

// A negative guest number selects the form without a guest: reference 1234 with guest -1 gives
// "F1234", while guest 0 still gives "1234/0".
QString TCreditCardDLL::ReservationR(int32_t AReferenceNumber, int32_t AGuestNumber)
{
    if (AGuestNumber < 0)
        return u'F' + QString::number(AReferenceNumber);
    return Reservation(AReferenceNumber, AGuestNumber);
}

// --- the state of the payment system ---

bool TCreditCardDLL::IsEnabled(int32_t AHotelCustomerNumber)
{
    // The setting is tested first, so the library file is looked for only where the hotel has the
    // interface switched on.
    return THotelSetupTX::SettingInt(TSetting::hsCreditCardInterFace, AHotelCustomerNumber) > 0 &&
           LibraryExistsOf(LibraryName());
}

bool TCreditCardDLL::SystemExists(int32_t AHotelCustomerNumber)
{
    AssertMainThread();
    // Only a positive number replaces the remembered one. A new hotel number changes which setting
    // is checked below, but does not by itself make the library be asked again; that takes a
    // Reset.
    if (AHotelCustomerNumber > 0 && AHotelCustomerNumber != State.HotelCustomerNumber)
        State.HotelCustomerNumber = AHotelCustomerNumber;
    // Checked on every call, ahead of the remembered answer, so switching the setting off takes
    // effect without a Reset.
    if (!IsEnabled(State.HotelCustomerNumber)) {
        State.Active = false;
        return false;
    }
    if (!State.TerminalBased.has_value()) {
        State.Active = true;
        // Set before the library is called and before events are processed: an event handler that
        // gets back into SystemExists then finds a value and skips this block instead of starting
        // a second query. If the query throws, the value stays false and the library is not asked
        // again until Reset.
        State.TerminalBased = false;
        TCreditCardDLL &library = Library();
        // After a Reset the object may still exist, in which case its constructor does not run
        // again, so loading is requested here as well.
        library.LoadLibrary();
        auto entry = reinterpret_cast<decltype(&::CreditCardSystemPresent)>(
            library.GetEntry(QStringLiteral("CreditCardSystemPresent")));
        library.BeforeCall(QStringLiteral("CreditCardSystemPresent"));
        TAfterCall after(library);
        // Pending events are handled while the reader is already disabled, before the library
        // takes over the thread.
        if (QCoreApplication::instance() && TThread::IsMainThread())
            QCoreApplication::processEvents();
        if (State.hApp == 0 && InstalledHooks.MainWindowHandle)
            State.hApp = InstalledHooks.MainWindowHandle();
        TLibBool terminalBased = 0;
        // The addresses of the two State fields are handed over, not those of locals, because the
        // library may write to them after this call returns. State must therefore stay a static
        // object. The local terminalBased is read only right after the call.
        const bool result = entry(State.hApp, &terminalBased, &State.TerminalAttached, &State.InterfaceActive,
                                  State.HotelCustomerNumber, 1) != 0;
        // A terminal based system is judged by its attached terminal, and the returned result is
        // then only logged. Without terminals the returned result decides.
        if (terminalBased) {
            State.TerminalBased = true;
            State.Active = State.TerminalAttached != 0;
        } else {
            State.Active = result;
        }
        LogInfo(Method(QStringLiteral("SystemExists")),
                QStringLiteral("Result;IsTerminalBased;TerminalAttached;IActive;HCN;hApp;hPrint"),
                {result, *State.TerminalBased, State.TerminalAttached != 0, State.InterfaceActive != 0,
                 State.HotelCustomerNumber,
                 static_cast<int64_t>(State.hApp), static_cast<int64_t>(State.hPrint)});
    }
    // A system without terminals counts as existing even when the library answered 0; that answer
    // is kept in State.Active and shows up in Active instead.
    return *State.TerminalBased ? State.Active : true;
}

bool TCreditCardDLL::Active(int32_t AHotelCustomerNumber)
{
    const bool present = SystemExists(AHotelCustomerNumber);
    if (State.TerminalBased.value_or(false)) {
        const bool wasActive = State.Active;
        // The library may have changed TerminalAttached since the query, so it is read afresh.
        // SystemExists answers from State.Active for terminal based systems, so an attached or
        // detached terminal reaches the other operations through this line.
        State.Active = State.TerminalAttached != 0;
        // Logs only the change from active to inactive, so repeated polling without a terminal
        // does not fill the log.
        if (wasActive && !State.Active)
            LogInfo(Method(QStringLiteral("Active")), QStringLiteral("TerminalBased;TerminalAttached"),
                    {true, State.TerminalAttached != 0});
    }
    return present && State.Active;
}

bool TCreditCardDLL::Connected()
{
    return State.TerminalAttached != 0;
}

bool TCreditCardDLL::TerminalBased()
{
    return State.TerminalBased.value_or(false);
}

void TCreditCardDLL::Reset()
{
    State.Active = true;
    State.TerminalAttached = 0;
    // Emptying this value is what makes the next SystemExists ask the library again. The library
    // object and the window handle are kept.
    State.TerminalBased.reset();
    State.HotelCustomerNumber = 0;
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letInfo, Method(QStringLiteral("Reset")), QString());
}

// --- the library calls ---

template <typename TResult, typename TCall, typename TResults>
TResult TCreditCardDLL::Call(const QString &AOperation, const char *AEntry, int32_t AHotelCustomerNumber,
                             TResult AAbsent, TResult AFailed, const QString &AInputNames, const TVarRecs &AInputs,
                             TCall ACall, const QString &AResultNames, TResults AResults)
{
    // The common path of the operations. Without a payment system AAbsent is returned with neither
    // a library call nor a log entry of the operation. The operations returning bool pass true
    // here, so a hotel without card payment carries on as if the step had succeeded, and their
    // output arguments keep the caller's values.
    if (!SystemExists(AHotelCustomerNumber))
        return AAbsent;
    TCreditCardDLL &library = Library();
    const QString entryName = QString::fromLatin1(AEntry);
    library.BeforeCall(entryName);
    TAfterCall after(library);
    // This lies outside the try block: an exception from looking up the entry goes on to the
    // caller, though the reader is still restored. Only exceptions from ACall become AFailed.
    void *entry = library.GetEntry(entryName);
    LogInfo(Method(AOperation), AInputNames, AInputs);
    TResult result = AFailed;
    try {
        result = ACall(entry);
    } catch (const std::exception &error) {
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, Method(AOperation) + QStringLiteral(" Dll Method Error"),
                     QString::fromLocal8Bit(error.what()));
        result = AFailed;
    } catch (...) {
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, Method(AOperation) + QStringLiteral(" Dll Method Error"),
                     QStringLiteral("Unknown exception"));
        result = AFailed;
    }
    // AResults runs after the call, so the output arguments its lambda captures by reference are
    // logged as the library left them. It also runs after an exception, when they may still hold
    // their earlier values.
    LogInfo(Method(AOperation) + QStringLiteral(" Result"), AResultNames, AResults(result));
    return result;
}

namespace {

// The function type is taken from the library's declared prototype, so arguments are checked
// against that declaration. Nothing checks that the entry found by name really has this signature;
// the name passed to Call and the function named in decltype must agree.
template <typename TFunction>
TFunction *As(void *AEntry)
{
    return reinterpret_cast<TFunction *>(AEntry);
}

TVarRecs JustResult(bool AResult)
{
    return {AResult};
}

// Only 1 is success; 0 is a failure too, so the answer must not be read as a plain yes or no.
// Codes not listed, such as 2 or -5, become aceUnknown.
TAddCardError AddCardResult(int32_t AResult)
{
    switch (AResult) {
    case 1:
        return TAddCardError::aceNone;
    case 0:
        return TAddCardError::aceCheckSumError;
    case -1:
        return TAddCardError::aceProcessingErrorSeeLog;
    case -2:
        return TAddCardError::aceUniqueIDAlreadyUsed;
    case -3:
        return TAddCardError::aceCCSystemDoesNotExist;
    case -4:
        return TAddCardError::aceCardTypeNotsupported;
    default:
        return TAddCardError::aceUnknown;
    }
}

// Pads with zeros to two places: 7 gives "07" and 12 stays "12". A longer number is not cut, so
// the year is reduced below 100 beforehand.
QString TwoDigits(int AValue)
{
    return QStringLiteral("%1").arg(AValue, 2, 10, QLatin1Char('0'));
}

} // namespace

TAddCardError TCreditCardDLL::AddCardToReservation(uintptr_t AHandle, int32_t AReferenceNumber, int32_t AGuestNumber,
                                                   const QString &ACreditCardNumber, TDateTime AExpireDate,
                                                   int32_t AHotelCustomerNumber, int32_t AUserIDNumber)
{
    const QDate expiry = AExpireDate.ToQDate();
    int year = expiry.year();
    // Leaves the last two digits of the year: 2027 ends at 27, sent as "27". An invalid QDate has
    // year 0 and month 0, so both texts become "00".
    while (year >= 100)
        year -= 100;
    const QString yearText = TwoDigits(year);
    const QString monthText = TwoDigits(expiry.month());
    const QString reservation = Reservation(AReferenceNumber, AGuestNumber);
    const QString number = TCreditCard::Digits(ACreditCardNumber);
    // Kept outside the lambda so that the raw code is logged beside the mapped result. If the call
    // throws it is still 0, and the logged aceUnknown tells that apart from a checksum error.
    int32_t answer = 0;
    // The library gets the full digits, the log only the masked form. aceUnknown is returned both
    // without a payment system and after an exception, so callers cannot tell these cases apart.
    return Call<TAddCardError>(
        QStringLiteral("AddCardToReservation"), "AddXternalCardData", AHotelCustomerNumber, TAddCardError::aceUnknown,
        TAddCardError::aceUnknown, QStringLiteral("Handle;Reservation;CardNumber;Year;Month;HCN;User"),
        {static_cast<int64_t>(AHandle), reservation, TCreditCard::BlurCardNumber(number), yearText, monthText,
         AHotelCustomerNumber, AUserIDNumber},
        [&](void *entry) {
            TText r(reservation), card(number), y(yearText), m(monthText);
            answer = As<decltype(::AddXternalCardData)>(entry)(AHandle, r.Buffer, card.Buffer, y.Buffer, m.Buffer,
                                                                AHotelCustomerNumber, AUserIDNumber);
            return AddCardResult(answer);
        },
        QStringLiteral("Answer;Result"),
        [&](TAddCardError result) { return TVarRecs{answer, static_cast<int>(result)}; });
}

bool TCreditCardDLL::CancelCreditCard(TCreditCardError &ErrorType, int32_t ReferenceNumber, int32_t GuestNumber,
                                      int32_t GuestCustomerNumber, int32_t GTN, int32_t HotelCustomerNumber,
                                      int32_t UserIdNumber)
{
    const QString reservation = ReservationR(ReferenceNumber, GuestNumber);
    const QString customer = CustomerText(GuestCustomerNumber);
    return Call<bool>(
        QStringLiteral("CancelCreditCard"), "CancelCardTID", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;Customer;GTN;HCN;User"),
        {reservation, customer, GTN, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            TText r(reservation), c(customer);
            // State.hApp is read inside the lambda because SystemExists, which Call runs first,
            // may only then have fetched it. ErrorType is written by the library through its
            // address; nothing here sets it beforehand.
            return As<decltype(::CancelCardTID)>(entry)(State.hApp, r.Buffer, c.Buffer, GTN, &ErrorType,
                                                         HotelCustomerNumber, UserIdNumber, State.hPrint) != 0;
        },
        QStringLiteral("Result;ErrorType"),
        [&](bool result) { return TVarRecs{result, static_cast<int>(ErrorType)}; });
}

bool TCreditCardDLL::CancelUnusedCreditCards(int32_t ReferenceNumber, int32_t GuestNumber, int32_t HotelCustomerNumber,
                                             int32_t UserIdNumber)
{
    const QString reservation = ReservationR(ReferenceNumber, GuestNumber);
    return Call<bool>(
        QStringLiteral("CancelUnusedCreditCards"), "CancelUnusedCards", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;HCN;User"), {reservation, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            TText r(reservation);
            return As<decltype(::CancelUnusedCards)>(entry)(State.hApp, r.Buffer, HotelCustomerNumber, UserIdNumber,
                                                             State.hPrint) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

bool TCreditCardDLL::ChargeCreditCard(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                      Currency Amount, QString &OpenTransactionNumber, TBillCardInfo &BillCardInfo,
                                      bool Credit, int32_t HotelCustomerNumber, int32_t UserIdNumber)
{
    const QString reservation = ReservationR(ReferenceNumber, GuestNumber);
    const QString customer = CustomerText(GuestCustomerNumber);
    return Call<bool>(
        QStringLiteral("ChargeCreditCard"), "ChargeCard", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;Customer;Amount;Credit;HCN;User"),
        {reservation, customer, Amount, Credit, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            // The braces matter: with parentheses, transaction(QString()) would declare a function
            // instead of an empty text buffer.
            TText r(reservation), c(customer), transaction{QString()};
            const bool result = As<decltype(::ChargeCard)>(entry)(State.hApp, r.Buffer, c.Buffer, Amount.Units(),
                                                                   transaction.Buffer, 255, &BillCardInfo, Credit,
                                                                   HotelCustomerNumber, UserIdNumber, State.hPrint) != 0;
            // The transaction number is copied out only on success; after a refusal the caller's
            // text is unchanged. BillCardInfo is different, as the library writes straight into
            // the caller's structure.
            if (result)
                OpenTransactionNumber = DeviceText::Get(transaction.Buffer);
            return result;
        },
        QStringLiteral("Result;OpenTransactionNumber;") + BillCardInfoNames(),
        [&](bool result) { return Join({result, OpenTransactionNumber}, BillCardInfoValues(BillCardInfo)); });
}

bool TCreditCardDLL::ChargeCreditCardTId(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                         Currency &Amount, int32_t GTN, Currency &FeeAmount,
                                         TBillCardInfo &BillCardInfo, bool Credit, int32_t HotelCustomerNumber,
                                         int32_t UserIdNumber)
{
    const QString reservation = ReservationR(ReferenceNumber, GuestNumber);
    const QString customer = CustomerText(GuestCustomerNumber);
    return Call<bool>(
        QStringLiteral("ChargeCreditCardTId"), "ChargeCardTID", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;Customer;Amount;GTN;Credit;HCN;User"),
        {reservation, customer, Amount, GTN, Credit, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            TText r(reservation), c(customer), transaction{QString()};
            // The amount and the fee go both ways: the library works on these local integers and
            // may change them. They are copied back whether or not the charge succeeded, but an
            // exception skips the copying and leaves the caller's amounts as they were.
            int64_t amount = Amount.Units();
            int64_t fee = FeeAmount.Units();
            const bool result =
                As<decltype(::ChargeCardTID)>(entry)(State.hApp, r.Buffer, c.Buffer, &amount, transaction.Buffer, 255,
                                                     GTN, &fee, &BillCardInfo, Credit, HotelCustomerNumber,
                                                     UserIdNumber, State.hPrint) != 0;
            Amount = Currency::FromUnits(amount);
            FeeAmount = Currency::FromUnits(fee);
            return result;
        },
        QStringLiteral("Result;Amount;FeeAmount;") + BillCardInfoNames(),
        [&](bool result) { return Join({result, Amount, FeeAmount}, BillCardInfoValues(BillCardInfo)); });
}

bool TCreditCardDLL::CheckInCreditCard(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                       Currency Amount, uintptr_t AHandle, uintptr_t hPrintHandle,
                                       int32_t HotelCustomerNumber, int32_t UserIdNumber)
{
    // Uses Reservation, so a negative guest number is sent as it stands ("1234/-1") and not in the
    // "F" form used for charging and check-out. The window and print handles also come from the
    // caller and not from State.
    const QString reservation = Reservation(ReferenceNumber, GuestNumber);
    const QString customer = CustomerText(GuestCustomerNumber);
    return Call<bool>(
        QStringLiteral("CheckInCreditCard"), "CheckInCard", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;Customer;Amount;HCN;User"),
        {reservation, customer, Amount, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            TText r(reservation), c(customer);
            return As<decltype(::CheckInCard)>(entry)(AHandle, r.Buffer, c.Buffer, Amount.Units(), HotelCustomerNumber,
                                                       UserIdNumber, hPrintHandle) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

bool TCreditCardDLL::CheckOut(TCreditCardError &ErrorType, int32_t ReferenceNumber, int32_t GuestNumber,
                              int32_t GuestCustomerNumber, Currency TipsAmount, Currency ExtraAmount,
                              const QString &OpenTransactionNumber, int32_t HotelCustomerNumber, int32_t UserIdNumber)
{
    const QString reservation = ReservationR(ReferenceNumber, GuestNumber);
    const QString customer = CustomerText(GuestCustomerNumber);
    return Call<bool>(
        QStringLiteral("CheckOut"), "CheckOutCard", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;Customer;TipsAmount;ExtraAmount;OpenTransactionNumber;HCN;User"),
        {reservation, customer, TipsAmount, ExtraAmount, OpenTransactionNumber, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            TText r(reservation), c(customer), transaction(OpenTransactionNumber);
            return As<decltype(::CheckOutCard)>(entry)(State.hApp, r.Buffer, c.Buffer, TipsAmount.Units(),
                                                        ExtraAmount.Units(), transaction.Buffer, &ErrorType,
                                                        HotelCustomerNumber, UserIdNumber, State.hPrint) != 0;
        },
        QStringLiteral("Result;ErrorType"),
        [&](bool result) { return TVarRecs{result, static_cast<int>(ErrorType)}; });
}

bool TCreditCardDLL::CheckoutId(TCreditCardError &ErrorType, int32_t ReferenceNumber, int32_t GuestNumber,
                                int32_t GuestCustomerNumber, Currency TipsAmount, Currency &FeeAmount, int32_t GTN,
                                TBillCardInfo &BillCardInfo, int32_t HotelCustomerNumber, int32_t UserIdNumber)
{
    const QString reservation = ReservationR(ReferenceNumber, GuestNumber);
    const QString customer = CustomerText(GuestCustomerNumber);
    return Call<bool>(
        QStringLiteral("CheckoutId"), "CheckOutCardWithFinalBillReturnedTID", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;Customer;TipsAmount;GTN;HCN;User"),
        {reservation, customer, TipsAmount, GTN, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            TText r(reservation), c(customer);
            // The fee is passed in and read back like the one in ChargeCreditCardTId, whatever the
            // answer is.
            int64_t fee = FeeAmount.Units();
            const uint8_t answer = As<decltype(::CheckOutCardWithFinalBillReturnedTID)>(entry)(
                State.hApp, r.Buffer, c.Buffer, TipsAmount.Units(), 0, GTN, &fee, &ErrorType, &BillCardInfo,
                HotelCustomerNumber, UserIdNumber, State.hPrint);
            FeeAmount = Currency::FromUnits(fee);
            // The answer is not a plain boolean: only 2 counts as failure, so 0 is reported as
            // true here, unlike in the other operations. ErrorType is logged with it.
            return answer != 2;
        },
        QStringLiteral("Result;ErrorType;FeeAmount;") + BillCardInfoNames(),
        [&](bool result) {
            return Join({result, static_cast<int>(ErrorType), FeeAmount}, BillCardInfoValues(BillCardInfo));
        });
}

bool TCreditCardDLL::VerifyCreditCard(int32_t ReferenceNumber, int32_t GuestNumber, int32_t GuestCustomerNumber,
                                      uintptr_t AHandle, uintptr_t hPrintHandle, int32_t HotelCustomerNumber,
                                      int32_t UserIdNumber)
{
    const QString reservation = Reservation(ReferenceNumber, GuestNumber);
    const QString customer = CustomerText(GuestCustomerNumber);
    return Call<bool>(
        QStringLiteral("VerifyCreditCard"), "ValidateCard", HotelCustomerNumber, true, false,
        QStringLiteral("Reservation;Customer;HCN;User"), {reservation, customer, HotelCustomerNumber, UserIdNumber},
        [&](void *entry) {
            TText r(reservation), c(customer);
            // As in CheckInCreditCard, the handles are the caller's and the reservation is sent in
            // the plain guest form.
            return As<decltype(::ValidateCard)>(entry)(AHandle, r.Buffer, c.Buffer, 0, HotelCustomerNumber,
                                                        UserIdNumber, hPrintHandle) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

bool TCreditCardDLL::OpenHeap(uintptr_t AHandle, int32_t AHotelCustomerNumber, int32_t AUserIdNumber)
{
    return Call<bool>(
        QStringLiteral("OpenHeap"), "OpenCurrentHeap", AHotelCustomerNumber, true, false, QStringLiteral("HCN;User"),
        {AHotelCustomerNumber, AUserIdNumber},
        [&](void *entry) {
            return As<decltype(::OpenCurrentHeap)>(entry)(AHandle, AHotelCustomerNumber, AUserIdNumber) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

bool TCreditCardDLL::CloseHeap(uintptr_t AHandle, int32_t AHotelCustomerNumber, int32_t AUserIdNumber)
{
    return Call<bool>(
        QStringLiteral("CloseHeap"), "CloseCurrentHeap", AHotelCustomerNumber, true, false, QStringLiteral("HCN;User"),
        {AHotelCustomerNumber, AUserIdNumber},
        [&](void *entry) {
            return As<decltype(::CloseCurrentHeap)>(entry)(AHandle, AHotelCustomerNumber, AUserIdNumber, 0) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

bool TCreditCardDLL::FlushAllTerminals(int32_t AHotelCustomerNumber, int32_t AUserIdNumber)
{
    return Call<bool>(
        QStringLiteral("FlushAllTerminals"), "RetrieveAllTerminalLogsAndReports", AHotelCustomerNumber, true, false,
        QStringLiteral("HCN;User"), {AHotelCustomerNumber, AUserIdNumber},
        [&](void *entry) {
            return As<decltype(::RetrieveAllTerminalLogsAndReports)>(entry)(State.hApp, AHotelCustomerNumber,
                                                                             AUserIdNumber, 0) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

bool TCreditCardDLL::SelectWifiTerm(int32_t AHotelCustomerNumber, int32_t AUserIdNumber)
{
    return Call<bool>(
        QStringLiteral("SelectWifiTerm"), "SelectWiFiTerm", AHotelCustomerNumber, true, false,
        QStringLiteral("HCN;User"), {AHotelCustomerNumber, AUserIdNumber},
        [&](void *entry) {
            return As<decltype(::SelectWiFiTerm)>(entry)(0, AHotelCustomerNumber, AUserIdNumber) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

bool TCreditCardDLL::PrintPDFOnWiFiTerm(const QString &FileName, int32_t HotelCustomerNumber)
{
    QFile file(FileName);
    // Declared outside the lambda so that the bytes handed to the library by pointer stay alive
    // until this method returns, beyond the entry call itself.
    std::optional<QByteArray> bytes;
    return Call<bool>(
        QStringLiteral("PrintPDFOnWiFiTerm"), "PrintThisPDFStreamOnWiFiTerm", HotelCustomerNumber, true, false,
        QStringLiteral("FileName;HCN"), {FileName, HotelCustomerNumber},
        [&](void *entry) {
            // The file is opened only once Call has found a payment system, so without one the
            // result is true even for a missing file. A file that cannot be opened throws, which
            // Call logs and turns into false before the library entry is reached.
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(FileName + QStringLiteral(": ") + file.errorString());
            bytes = file.readAll();
            return As<decltype(::PrintThisPDFStreamOnWiFiTerm)>(entry)(
                       0, reinterpret_cast<const uint8_t *>(bytes->constData()), bytes->size(), HotelCustomerNumber,
                       1) != 0;
        },
        QStringLiteral("Result"), JustResult);
}

// --- the card records of reservations ---

Currency TCreditCardDLL::AutorizedAmount(int32_t AReferenceNumber, int32_t AGuestNumber)
{
    TBaseQuery query;
    // Sums the open transactions stored under exactly one key; a negative guest number looks for
    // the "F" key and does not add up the guests. NOLOCK lets the sum include uncommitted changes.
    // Errors of the query go to the caller, unlike in CardAuthorized.
    query.SQL().SetText(QStringLiteral("/*") + StaticClassName() +
                        QStringLiteral(".AutorizedAmout*/SELECT SUM(AuthorizationAmount) FROM "
                                       "IntCreditCardsOnReservations WITH (NOLOCK) WHERE HotReservationIdentifier = '") +
                        ReservationR(AReferenceNumber, AGuestNumber) + QStringLiteral("' AND OpenTransaction = 1"));
    query.Open();
    const Currency amount = query.Fields(0)->AsCurrency();
    LogInfo(Method(QStringLiteral("AutorizedAmount")), QStringLiteral("Reservation;Amount"),
            {ReservationR(AReferenceNumber, AGuestNumber), amount});
    return amount;
}

bool TCreditCardDLL::CardAuthorized(int32_t AReferenceNumber, int32_t AGuestNumber)
{
    TBaseQuery query;
    // A record without a value in RecordClosed counts as still open, hence the separate NULL test;
    // a comparison with 0 alone would drop such rows.
    query.SQL().Add(QStringLiteral("/*") + query.ClassName() +
                    QStringLiteral(".CardAuthorized*/SELECT COUNT(*) FROM IntCreditCardsOnReservations WITH(NOLOCK) "
                                   "WHERE (OpenTransaction=1) AND (RecordClosed IS NULL OR RecordClosed=0)"));
    // Here a negative guest number means any guest of the reservation: for 1234 the pattern
    // '1234/%' finds "1234/1" and "1234/2". The slash keeps it from matching reservation 12345.
    if (AGuestNumber < 0)
        query.SQL().Add(QStringLiteral("AND HotReservationIdentifier LIKE '") + QString::number(AReferenceNumber) +
                        QStringLiteral("/%'"));
    else
        query.SQL().Add(QStringLiteral("AND HotReservationIdentifier='") + Reservation(AReferenceNumber, AGuestNumber) +
                        u'\'');
    bool result = false;
    try {
        query.Open();
        result = query.Fields(0)->AsInteger() > 0;
    } catch (const Exception &error) {
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, QStringLiteral("Checking if CardAuthorized failed!"),
                     QStringLiteral("SQL;Error"), {query.SQL().Text(), error.Message()}, TParamPrintStyle::ppsBasic);
        // A failed query is logged with its SQL and reported as not authorized, so false does not
        // prove that no authorization exists.
        return false;
    }
    LogInfo(Method(QStringLiteral("CardAuthorized")), QStringLiteral("Reservation;Result"),
            {ReservationR(AReferenceNumber, AGuestNumber), result});
    return result;
}

int32_t TCreditCardDLL::ChargedOnlyTransactionCount(int32_t AReferenceNumber, int32_t AGuestNumber)
{
    TBaseQuery query;
    // RecordClosed must be exactly 0 here, so rows where it is NULL are left out, unlike in
    // CardAuthorized. A database error is not caught and reaches the caller.
    query.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM IntCreditCardsOnReservations  WITH (NOLOCK) WHERE "
                                       "OTCharged = 1 AND RecordClosed = 0 AND HotReservationIdentifier LIKE '") +
                        ReservationR(AReferenceNumber, AGuestNumber) + u'\'');
    query.Open();
    const int32_t count = query.Fields(0)->AsInteger();
    LogInfo(Method(QStringLiteral("ChargedOnlyTransactionCount")), QStringLiteral("Reservation;Count"),
            {ReservationR(AReferenceNumber, AGuestNumber), count});
    return count;
}

namespace CreditCardDLL {

void TUnitController::Initialization()
{
    // Only sets the state to its start values; the library is loaded later, at the first query
    // that finds the interface enabled.
    TCreditCardDLL::Reset();
}

void TUnitController::Finalization()
{
    // Destroys the library object at a chosen moment instead of leaving it to the destruction of
    // static objects at program exit.
    TCreditCardDLL::FreeInstance();
}

} // namespace CreditCardDLL
