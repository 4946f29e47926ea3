#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseCashBoxFX.h"
#include "business/base/BaseCashBoxPersonelXTabFX.h"
#include "business/base/BaseCashBoxTerminalXTabFX.h"

#include "framework/EconomyTypes.h"
#include "framework/UnitController.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Set.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// The order of the cash journal's lines.
enum class TReportGroupType : uint8_t { rgtNone, rgtCashBox };

// The 15 kinds of cash-box event of the cash journal (its column CBE, 0 to 14): their
// abbreviations and texts.
extern const std::array<QString, 15> CashBoxEventAbbreviations;
extern const std::array<QString, 15> CashBoxEventTexts;

// The tills of the hotel's departments (table CashBox): petty cash, drawer openings, the
// fiscal control unit and the cash-register marking. The box named "System" is the system's
// own and is left out of the selections for users. A box is active while MarkAsDeleted is
// null: Delete marks it instead of removing it.
class TCashBoxFX : public TBaseCashBoxFX
{
    ORVANTA_CLASS(TCashBoxFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCashBoxFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The soft delete: when the current data set is open and not at its end, the current row
    // gets MarkAsDeleted := the hotel system date with the server's time of day, posted;
    // applying is the caller's. Nothing otherwise.
    void Delete() override;

    // --- named selections (take effect at the next Open) ----------------------------------
    // Every column and an empty integer column Id.
    void Select4Edit();
    // PK_CashBox, Name, Amount and CashRegisterMarking.
    void SelectForEditList();
    // Every column of the box (alias CB) and its hotel's name (H.LastName), by hotel number,
    // then name.
    void SelectWithHotelName();
    // Only boxes not deleted.
    void SelectOnlyActive();
    // With SelectWithHotelName: no "System" box, no box without marking, no deleted box.
    void SelectSelectable();
    // No "System" box.
    void ExcludeSystem();
    // With a list: only the boxes of the listed departments (comma-separated integer keys).
    // An item that is no integer raises an error naming the argument, and the selection stays
    // as it was.
    void SelectForDepartment(const QString &APK_DepartmentCSV);
    // The electronic cash journal of the period (AFromDate's day from 00:00:00.000 to
    // AToDate's day at 23:59:59.997): one branch per kind of cash-box event, in the order 0, 1,
    // 14, 2 to 10, 13, 11, 12 (EJournalFile leaves out 0, 1 and 14), each restricted by the
    // lists its kind's filter names (comma-separated integer keys; empty: no restriction),
    // ordered by cash register first (rgtCashBox) or by date. The payment lines (kinds 3, 11
    // and 12) are those of JournalPaymentTypes. An item that is no integer, or an empty
    // payment-type set, raises before anything changes.
    void SelectForJournalReport(TDateTime AFromDate, TDateTime AToDate, const QString &AHotelNumberCSV,
                                const QString &ADepartmentCSV, const QString &AUserIdNumberCSV,
                                const QString &AWareGroupCSV, const QString &AWareCSV, TReportGroupType AGroupType,
                                bool EJournalFile);

    // --- operations on the open result ----------------------------------------------------
    // Moves to the box of that key in the client data set; false when it is not there.
    bool FindById(int32_t AValue);

    // --- class functions -----------------------------------------------------------------------
    // The unit's shared instance: every box, opened on first use and never reloaded.
    static TCashBoxFX *Shared();
    // Adds 1 to the box's OpenCount in AState with one UPDATE by key; false when no box has
    // the key (nothing written).
    static bool LogOpenTray(TXState AState, int32_t ACashBoxId);
    // Writes the petty cash of the box in AState; true when a row changed.
    static bool UpdatePettyCash(TXState AState, int32_t ACashBoxPk, Currency AAmount);
    // The key of the box in Shared with that marking; 0 when none.
    static int32_t GetIdByMarking(const QString &AValue);
    // "System" for "System"; else the name of the box in Shared with that marking, empty when
    // none.
    static QString GetNameByMarking(const QString &AValue);
    // The key of the box named "System" in Shared; without one the variant conversion error.
    static int32_t GetSystemId();
    // False for a key below 1 and for the "System" box (whose lookup raises when there is none).
    static bool Valid(int32_t ACashBox);
    // The external event code of a kind of cash-box event; 13999 outside the table.
    static int32_t Cbe2EventCodes(int32_t AValue);
    // The external code of a payment type.
    static int32_t PaymentTypeCodes(TPaymentType APaymentType);
    // The kinds 2 and 3.
    static bool IsCashTransaction(int32_t AValue);
    // The kinds 4 to 10 and 12.
    static bool IsEvent(int32_t Avalue);
    // The abbreviation of a kind given as text; the text itself when it is no kind (not a
    // number, negative or above 14).
    static QString GetCashBoxEventAbb(const QString &AValue);
    // "<abbreviation> - <text>" of the kinds in order, each distinct line once, joined by CR LF.
    static QString GetCashBoxEventListAbbTextCR_FMT();
    // The payment types of the cash journal's payment lines (kinds 3, 11 and 12), filled by
    // the caller for the process; the journal refuses to run while it is empty.
    static Set<TPaymentType> &JournalPaymentTypes();

};

// The cash boxes a staff member may use (table CashBoxPersonelXTab).
class TCashBoxPersonelXTabFX : public TBaseCashBoxPersonelXTabFX
{
    ORVANTA_CLASS(TCashBoxPersonelXTabFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCashBoxPersonelXTabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The links (CPX.*) with PK_CashBox, Name, Amount and CashRegisterMarking of their box;
    // FK_Personel and FK_Department (the box's department) become the parameters: write the
    // staff member and the department, then open.
    void SelectWithCashboxInfo();
    // Deletes every link of the staff member in AXState when AUserIdNumber is above 0; true.
    static bool DeleteForPersonel(TXState AXState, int32_t AUserIdNumber);
};

// The cash boxes of a terminal (table CashBoxTerminalXTab).
class TCashboxTerminalXTabFX : public TBaseCashBoxTerminalXTabFX
{
    ORVANTA_CLASS(TCashboxTerminalXTabFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCashboxTerminalXTabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The terminal's links (CTX.*) with PK_CashBox, Name, Amount and CashRegisterMarking of
    // their box, the box of the hotel and not deleted; FkTerminal and FK_CustomerHotel are the
    // parameters: write them, then open.
    void SelectWithCashboxInfo();
};

namespace CashBoxFX {

// The unit-held shared instance (TCashBoxFX::Shared), empty until first use.
extern std::unique_ptr<TCashBoxFX> FShared;

// Initialization empties the global; Finalization frees the instance.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace CashBoxFX
