#pragma once

#include "business/BusinessObject.h"
#include "business/ReservationTL.h"
#include "business/base/BaseOTAAliasesFX.h"

#include "framework/OTATL.h"
#include "framework/UnitController.h"

#include <QString>

#include <cstdint>

// The code aliases of the OTA partners (table OTAAliases): per partner and kind of value, the
// partner's code (Alias) of one of the suite's own values (FK_LookupID, a key of the kind's
// table or a TReservationStatus ordinal), with up to six additional values (Aux1 to Aux6).
// A main row has FK_ReferenceID 0 or null; a priority row extends the main row whose PK_ID
// is its FK_ReferenceID with a further own value for the same code, SortOrder ordering the
// main row and its extensions together.
//
// A new row of the client data set gets its key PK_ID from the number series idtOTAAlias
// (created on first use). The class functions run on a temporary instance on the default
// state, with the named columns as criteria; the first matching row answers. Main thread
// only.
class TOTAAliasesFX : public TBaseOTAAliasesFX
{
    ORVANTA_CLASS(TOTAAliasesFX)
public:
    // On AState, or on the default state when none is given.
    explicit TOTAAliasesFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- class functions ----------------------------------------------------------------------
    // The own value of the partner's code: FK_LookupID of the first row with that Alias, kind
    // and partner and, unless AReference is -1, FK_ReferenceID = AReference (with -1 main and
    // priority rows alike); -1 when none.
    static int32_t OTAToOrvanta(const QString &AAlias, TOTAAliasKind AKind, int32_t ARequestorID, int32_t AReference);
    // The partner's code of an own value, by the same rule; empty when none.
    static QString OrvantaToOTA(int32_t AID, TOTAAliasKind AKind, int32_t ARequestorID, int32_t AReference);
    // Empties the six outputs, then fills them from Aux1 to Aux6 of the first row with that
    // partner, own value and kind.
    static void GetAuxes(int32_t AFK_RequestorID, int32_t AFK_LookupID, TOTAAliasKind AKind, QString &AAux1,
                         QString &AAux2, QString &AAux3, QString &AAux4, QString &AAux5, QString &AAux6);
    // GetAuxes with the alias as a further criterion (the suite's programs call it by this name).
    static void GatAuxesAL(int32_t AFK_RequestorID, int32_t AFK_LookupID, TOTAAliasKind AKind, const QString &AAlias,
                           QString &AAux1, QString &AAux2, QString &AAux3, QString &AAux4, QString &AAux5,
                           QString &AAux6);
    // The reservation status of a booking from the channel AOTAChannelName (the alias) paid by
    // APaymentType (Aux1): FK_LookupID of the first such row, passed on as it is stored;
    // rsNone when none.
    static TReservationStatus GetAuxesNewStatus(int32_t AFK_RequestorID, TOTAAliasKind AKind,
                                                const QString &APaymentType, const QString &AOTAChannelName);
    // The display text of an own value: the kind's text column of the row of its table whose
    // key is ALookupID; empty when none. A kind without a text column (oakCurrency,
    // oakPaymentType, oakWare, oakCreditCardType, oakBookStatusType, oakTable, oakNoType)
    // answers the empty text without a statement. ARequestorID is not used.
    static QString GetLookup(int32_t ALookupID, TOTAAliasKind AKind, int32_t ARequestorID);

    // --- named selections (take effect at the next Open) --------------------------------------
    // The partner's rows of the kind (criteria); clears the statement and the sort order first.
    void SelectAliases(int32_t ARequestorID, TOTAAliasKind AKind);
    // The partner's main rows of the kind, OTAAliases.* followed by the kind's setup columns
    // (the extended ones with AIncludeExtendedInfo) of its left-joined table; oakBookStatusType
    // and oakNoType only OTAAliases.*. For oakCurrency the join keeps countries not deleted;
    // for oakCancellationCode only cancellation codes of type 1 are listed.
    void SelectAliasesForSetup(int32_t ARequestorID, TOTAAliasKind AKind, bool AIncludeExtendedInfo);
    // Every column of every row.
    void SelectForNoTypeSetup();
    // The partner's room-type rows (kind 0) with the alias AAlias, and every row that extends
    // one of them, ordered by SortOrder; partner and alias are parameters.
    void SelectPrioritizedRoomTypes(int32_t ARequestorID, const QString &AAlias);

protected:
    // A new row (code 20) gets its PK_ID from the series idtOTAAlias.
    void ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data) override;
};

namespace OTAAliasesFX {

// The unit has no globals: Initialization and Finalization do nothing.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization() {}
    static void Finalization() {}
};

} // namespace OTAAliasesFX
