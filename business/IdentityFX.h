#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseIdentityFieldsFX.h"

#include "framework/DataComponents_StoredProc.h"
#include "framework/SystemKL.h"
#include "framework/UnitController.h"

#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>

// The number series (table IdentityFields): named counters, one per series key
// (IdentityTypeKeys), hotel customer number, department and change date, advanced by the
// database procedure GetNextNumber. The single place where the system draws numbers.
//
// A class function that takes a state and is given none works on a reserved state of its own
// without transaction: its write is committed at once, outside any caller's transaction.
// Given a state, it runs inside that state's transaction and the caller commits.
//
// The drawing instances "TIdentityFX_GetNext" and "TIdentityFX_GetNext_Reserved" live under
// the nexus with automatic reconnect off (a lost connection fails the draw instead of
// repeating it). Each is bound to the state of a draw only during that draw: afterwards it is
// closed and bound to no state or connection, so it never reaches a state that went back to
// the pool or was freed, also when the nexus is freed after the pool.
class TIdentityFX : public TBaseIdentityFieldsFX
{
    ORVANTA_CLASS(TIdentityFX)
public:
    static inline const QString GetNextName = QStringLiteral("TIdentityFX_GetNext");
    static inline const QString GetNextReservedName = QStringLiteral("TIdentityFX_GetNext_Reserved");
    // The list of every counter behind SeriesCSV, under the nexus.
    static inline const QString SeriesCSVName = QStringLiteral("TIdentityFX_SeriesCSV");
    // The procedure that advances a counter.
    static inline const QString ProcedureName = QStringLiteral("GetNextNumber");
    // The lock time-out of the reserved state of a draw without a state, in milliseconds.
    static constexpr uint16_t GetNextLockTimeOut = 5000;

    // On AState, or on the default state when none is given; NextSP (owned by this object,
    // not prepared) on the same state.
    explicit TIdentityFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The call of the procedure GetNextNumber, owned by this object, on this object's state.
    TExtStoredProc *NextSP() const { return FNextSP; }
    // Sets the query's state and moves NextSP to the same state.
    void SetState(TXState Value) override;

    // --- class functions -------------------------------------------------------------------
    // The next number of the series. idtBill, idtInvoice, idtPrebill and idtCash go through
    // NextSP (its parameter PkDepartment := ALoginPkDepartment; its answer is returned as it
    // comes); every other series through the batch of SelectNext (its parameter
    // LoginPkDepartment), whose answer must be 1 or more. AChangeDate is sent as "yyyymmdd",
    // a date below 1 as "19000101". Every failure raises Exception
    // "TIdentityFX.GetNext (Table=<key>;Hcn=<hotel>;PkDep=<department>)\r<message>".
    static int32_t GetNext(TIdentityType AIdentityType, int32_t AIncrease, int32_t AHotelCustomerNumber,
                           int32_t ALoginPkDepartment, TDateTime AChangeDate, TXState AState);
    // Creates the series with start value 1 (on a state of its own, committed at once) when
    // IdentityExists says it is missing, then draws with increase 1, department -1 and the
    // current date and time, in AState.
    static int32_t GetNextAutoCreate(TIdentityType AIdentityType, int32_t AHotelCustomerNumber, TXState AState);
    // Whether a counter of the series and hotel exists (counted on the default state).
    static bool IdentityExists(TIdentityType AIdentityType, int32_t AHotelCustomerNumber);
    // The IdentityField of the first counter of the series and hotel in AState; 0 when none.
    static int32_t GetIdentity(TIdentityType AIdentityType, int32_t AHotelCustomerNumber, TXState AState);
    // Inserts a counter: the series key, the hotel, IdentityField := AStartFrom, department
    // -1, change date now. Query errors pass on (after an own state was given back).
    static void CreateIdentity(TIdentityType AIdentityType, int32_t AHotelCustomerNumber, int32_t AStartFrom,
                               TXState AState);
    // Creates the counter with AStartFrom when the series has none for the hotel; otherwise
    // every counter of the series and hotel keeps the larger of its value and AStartFrom and
    // gets the change date now. One MERGE statement.
    static void CreateOrUpdateIdentity(TIdentityType AIdentityType, int32_t AStartFrom, int32_t AHotelCustomerNumber,
                                       TXState AState);
    // The next number through the procedure GetNextNumber without a department (the key
    // trimmed, change date today), on a procedure object of the unit bound to AState for the
    // call only.
    static int32_t NightAuditGetNextNumber(TXState AState, TIdentityType TheTable, int32_t Increase,
                                           int32_t AHotelCustomerNumber);

    // The departments (above 0) of the bill series' counters joined with ",", e.g. "3,12";
    // "" under cotMPMS or when hsSeparateEconomyByStaffDep is off. The counters are read once,
    // into the nexus-owned instance SeriesCSVName: later changes are not seen. The type does
    // not change the result.
    static QString SeriesCSV(TIdentityType AIdentityType);

    // --- named selections ------------------------------------------------------------------
    // The batch that draws a number: DECLARE @Identity, EXEC dbo.GetNextNumber with the
    // parameters TableName, Increase, HotelCustomerNumber, LoginPkDepartment and AChangeDate,
    // SELECT @Identity. Built at once.
    void SelectNext();
    // The bill, invoice, cancellation, reservation and gift-certificate series with the
    // name and number of their hotel, ordered by series key and hotel.
    void SelectIdentity();

    // The change date as the procedure takes it: "yyyymmdd", a date below 1 as "19000101".
    static QString ChangeDateText(TDateTime AChangeDate);

private:
    // The batch form of a draw on this instance (its own state).
    int32_t DrawByBatch(const QString &AKey, int32_t AIncrease, int32_t AHotelCustomerNumber, int32_t ALoginPkDepartment,
                        TDateTime AChangeDate);
    // The procedure form of a draw.
    int32_t DrawByProcedure(const QString &AKey, int32_t AIncrease, int32_t AHotelCustomerNumber,
                            int32_t ALoginPkDepartment, TDateTime AChangeDate);
    // Closes the instance and binds it, and NextSP, to no state or connection.
    void Unbind();

    TExtStoredProc *FNextSP = nullptr;
};

namespace IdentityFX {

// Initialization forgets the procedure object of NightAuditGetNextNumber; Finalization
// frees it.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace IdentityFX
