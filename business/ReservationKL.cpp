/*
 * Fills the global tables that describe reservations on screen: list columns, search form defaults
 * and the texts for statuses, types and outcomes. Start-up runs column, search default and text
 * loading in turn and then registers a handler; a later reload goes through that handler and
 * touches the sales status captions alone. Translated texts are looked up once, at the moment of
 * loading, while fixed texts and identifiers are copied as written. The tables are plain globals
 * shared by their users, so they hold useful values only between start-up and shutdown. Position
 * carries the meaning throughout: entries have to stay in the order of the ordinal or code that
 * indexes them.
 */
#include "business/ReservationKL.h"

#include "business/ConstantArrays.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/FollowUpDef.h"
#include "schema/tables/ReservationAddressDef.h"
#include "schema/tables/ReservationConferenceLineDef.h"
#include "schema/tables/ReservationMainDef.h"
#include "schema/tables/ReservationRoomlineDef.h"
#include "schema/tables/ReservationsDef.h"
#include "schema/tables/RoomTypesDef.h"
#include "schema/tables/RoomsDef.h"

#include <iterator>

// Each array from here on appears in three places: its definition, the step that loads it and its
// line in Finalization. A new array needs all three, or it stays empty after start-up or keeps its
// texts past shutdown.
std::array<TColumnProperty, 39> ReservationColumns;
std::array<TSlideGroupDefault, 21> ReservationSearchDefaults;
std::array<TSlideGroupDefault, 21> ReservationSearchDefaultsAlt;
std::array<QString, 2> ReservationNumberKinds;
std::array<QString, 2> ReservationBookedHotelCaptions;
// A TEnumArray takes its length from EnumCount of the enumeration, 8 for TAddressType
// (atSalesChannel is 7, plus 1). A new enumerator therefore needs a new entry at the same position
// in the lists below.
TEnumArray<TAddressType, QString> AddressTypeIdents;
TEnumArray<TAddressType, QString> AddressTypeCaptions;
std::array<QString, 10> AddressRoleCaptions;
std::array<QString, 5> ReservationBillingKinds;
std::array<QString, 5> ReservationStatisticGroups;
TEnumArray<TReservationStatus, QString> ReservationStatusCaptions;
TEnumArray<TReservationType, QString> ReservationTypeCaptions;
std::array<QString, 2> ReservationDateChoices;
std::array<QString, 9> RecurrenceCodes;
std::array<QString, 9> RecurrenceNames;
std::array<QString, 2> DepartureActions;
std::array<QString, 10> ReservationStatusCaptionsNoneFirst;
std::array<QString, 6> ReservationHistoryKinds;
std::array<QString, 5> CprLookupResults;
std::array<QString, 7> ReservationExtraFields;
TEnumArray<TSalesStatus, QString> SalesStatusCaptions;
TEnumArray<TSalesStatus, QString> SalesStatusIdents;
std::array<QString, 16> CancelPolicyResults;

namespace {

// The translation context passed to the lookups. The QT_TRANSLATE_NOOP marks repeat it as a
// literal because Qt's extraction tool reads the source text and can't follow a constant; if the
// two differ, texts are extracted under one context and looked up under another.
constexpr const char *Context = "ReservationKL";

// Does the actual lookup for the column headings. QT_TRANSLATE_NOOP at the call sites only marks
// the literal for extraction and yields it unchanged, so without this call a heading would stay in
// the source language.
QString Caption(const char *ASource)
{
    return ResourceText(Context, ASource);
}

// Kept apart from LoadTexts because it has two callers: LoadTexts at start-up and
// TReservationRAH::Reload afterwards. It overwrites the whole array, so it can run any number of
// times.
void LoadSalesStatusCaptions()
{
    // In the order of TSalesStatus, which differs from TReservationStatus although many names
    // agree: "Tentative" is 3 and "Confirmed" 4 here, while rsTentative is 4 and rsConfirmed 0. An
    // ordinal of one enumeration must not index the captions of the other.
    LoadResources(SalesStatusCaptions, Context, {
        QT_TRANSLATE_NOOP("ReservationKL", "Available"),
        QT_TRANSLATE_NOOP("ReservationKL", "OutOfOrder"),
        QT_TRANSLATE_NOOP("ReservationKL", "Departure"),
        QT_TRANSLATE_NOOP("ReservationKL", "Tentative"),
        QT_TRANSLATE_NOOP("ReservationKL", "Confirmed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Provisional"),
        QT_TRANSLATE_NOOP("ReservationKL", "Guaranteed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Inhouse"),
        QT_TRANSLATE_NOOP("ReservationKL", "OutForService"),
    });
}

void LoadColumns()
{
    // The schema object and the eight table definitions fetched here are dereferenced at once, so
    // they must exist before this unit starts. They supply the spelling of the database columns,
    // which keeps the list in step with the schema without repeating names.
    const TOrvantaDef &schema = SchemaObject();
    const TReservationsDef &reservations = *schema.Reservations();
    const TReservationAddressDef &address = *schema.ReservationAddress();
    const TReservationRoomlineDef &roomline = *schema.ReservationRoomline();
    const TReservationMainDef &reservationMain = *schema.ReservationMain();
    const TReservationConferenceLineDef &conference = *schema.ReservationConferenceLine();
    const TFollowUpDef &followUp = *schema.FollowUp();
    const TRoomsDef &rooms = *schema.Rooms();
    const TRoomTypesDef &roomTypes = *schema.RoomTypes();
    constexpr TSortOrder ascending = TSortOrder::sortAscending;
    constexpr TSortOrder none = TSortOrder::sortNone;
    // A column takes its name either from a schema column or from a literal; some of the literal
    // ones also name a schema column as the last argument, as "Room" does with RoomNumber. Names,
    // not captions, tell columns apart: "Contact person" heads CompanyContact, AgencyContact and
    // AgentContact alike. Only the reference and guest numbers are given an ascending sort, the
    // same two fields that ReservationInfoComparer uses. "Created" is a fixed text, so that
    // heading is the same in every language. The list must keep 39 entries to match the array.
    SetEntries(ReservationColumns, {
        ListColumn(QStringLiteral("Hotel"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Hotel")), 96, none, false,
                   SchemaColumn(rooms, TRoomsDef::HotelNumber())),
        ListColumn(SchemaColumn(reservations, TReservationsDef::ReferenceNumber()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Ref.")), 57, ascending),
        ListColumn(SchemaColumn(reservations, TReservationsDef::GuestNumber()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "No.")), 34, ascending),
        ListColumn(SchemaColumn(reservations, TReservationsDef::Status()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "St.")), 22, none, true),
        ListColumn(SchemaColumn(address, TReservationAddressDef::LASTNAME()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Last Name")), 96),
        ListColumn(SchemaColumn(address, TReservationAddressDef::FIRSTNAME()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "First Name")), 80),
        ListColumn(SchemaColumn(address, TReservationAddressDef::PHONE()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Phone")), 80),
        ListColumn(SchemaColumn(reservations, TReservationsDef::AltResNo()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Alt.res.no.")), 68),
        ListColumn(QStringLiteral("CRSConfirmation"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "CRS Confirmation")), 98),
        ListColumn(QStringLiteral("CRSLegNo"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "CRS Leg no.")), 40),
        ListColumn(SchemaColumn(roomline, TReservationRoomlineDef::NumberOfRooms()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "pcs.")), 30),
        ListColumn(QStringLiteral("Arrival"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Arrival")), 90, none, true),
        ListColumn(QStringLiteral("Departure"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Departure")), 90, none, true),
        ListColumn(QStringLiteral("Room"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Room")), 50, none, false,
                   SchemaColumn(roomline, TReservationRoomlineDef::RoomNumber())),
        ListColumn(QStringLiteral("RoomType"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Type")), 56, none, false,
                   SchemaColumn(roomTypes, TRoomTypesDef::RoomTypeNumber())),
        ListColumn(QStringLiteral("ConfRoom"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Hall")), 50, none, false,
                   SchemaColumn(conference, TReservationConferenceLineDef::ConferenceRoomNumber())),
        ListColumn(SchemaColumn(reservations, TReservationsDef::Adults()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Ad.")), 35),
        ListColumn(SchemaColumn(reservations, TReservationsDef::Children1()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "C1.")), 35),
        ListColumn(SchemaColumn(reservations, TReservationsDef::Children2()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "C2.")), 35),
        ListColumn(QStringLiteral("Segment"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Segment")), 112, none, false,
                   SchemaColumn(reservations, TReservationsDef::MARKETSEGMENT())),
        ListColumn(QStringLiteral("POS"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Point of Sale")), 112, none, false,
                   SchemaColumn(reservations, TReservationsDef::POINTOFSALE())),
        ListColumn(QStringLiteral("Allotment"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Allotment")), 80, none, false,
                   SchemaColumn(reservationMain, TReservationMainDef::AllotmentNumber())),
        ListColumn(SchemaColumn(reservationMain, TReservationMainDef::CancellationNumber()),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Cancellation no.")), 80),
        ListColumn(QStringLiteral("CompanyName"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Company")), 112),
        ListColumn(QStringLiteral("CompanyContact"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Contact person")), 96),
        ListColumn(QStringLiteral("AgencyName"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Agency")), 112),
        ListColumn(QStringLiteral("AgencyContact"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Contact person")), 96),
        ListColumn(QStringLiteral("AgentName"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Agent")), 112),
        ListColumn(QStringLiteral("AgentContact"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Contact person")), 96),
        ListColumn(SchemaColumn(followUp, TFollowUpDef::CreatedDate()),
                   QStringLiteral("Created"), 90, none, true),
        ListColumn(QStringLiteral("ProductName"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Product")), 96),
        ListColumn(QStringLiteral("IsMedicalsDelivered"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Med.")), 30),
        ListColumn(QStringLiteral("ZWR_Status"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "ZWR Status")), 30),
        ListColumn(QStringLiteral("ZWR_Tier"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "ZWR Tier")), 30),
        ListColumn(QStringLiteral("ZWR_Program"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "ZWR Program")), 30),
        ListColumn(QStringLiteral("ZWR_Points"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "ZWR Points")), 30),
        ListColumn(QStringLiteral("ZWR_CustomerId"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "ZWR Member")), 30),
        ListColumn(QStringLiteral("GroupName"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "Serial no.")), 90),
        ListColumn(QStringLiteral("DoAnonymize"),
                   Caption(QT_TRANSLATE_NOOP("ReservationKL", "A")), 30),
    });
}

// The entries of both search-default arrays.
struct TSearchDefaultSource
{
    // A pointer to a literal rather than a QString, which lets the table below be constexpr; the
    // literal lives as long as the program, so the pointer stays valid.
    const char16_t *ControlName;
    // The slide groups in which the box starts ticked. An empty set means in none of them, which
    // is different from a set holding sgNone, since sgNone is itself a group that can be a member.
    TSlideGroupSet Selected;
};

// Read down a group to see what it ticks: sgNumeric gives the reference, alternative reservation
// and room numbers plus the phone, and sgMySearch1 gives contact person, last name and first name.
// cbCancellationNumber is ticked under sgNone alone, whereas cbGroupName, with its empty set,
// starts unticked in all groups. The strings are control names and have to match the check boxes
// they stand for, so renaming a control means changing its row too.
constexpr TSearchDefaultSource SearchDefaults[] = {
    {u"cbGroupName", {}},
    {u"cbReferenceNo", {TSlideGroup::sgNone, TSlideGroup::sgNumeric}},
    {u"cbAltResNo", {TSlideGroup::sgNone, TSlideGroup::sgNumeric}},
    {u"cbArrivalDate", {}},
    {u"cbRoomNo", {TSlideGroup::sgNone, TSlideGroup::sgNumeric}},
    {u"cbConfRoomNo", {}},
    {u"cbCompany", {TSlideGroup::sgCharacter, TSlideGroup::sgMySearch2}},
    {u"cbAgency", {TSlideGroup::sgCharacter, TSlideGroup::sgMySearch2}},
    {u"cbAgent", {TSlideGroup::sgCharacter, TSlideGroup::sgMySearch2}},
    {u"cbContactPerson", {TSlideGroup::sgCharacter, TSlideGroup::sgMySearch1}},
    {u"cbLastName", {TSlideGroup::sgCharacter, TSlideGroup::sgMySearch1}},
    {u"cbFirstName", {TSlideGroup::sgCharacter, TSlideGroup::sgMySearch1}},
    {u"cbPhone", {TSlideGroup::sgNumeric}},
    {u"cbEmail", {}},
    {u"cbAddress", {}},
    {u"cbCountry", {}},
    {u"cbZipcode", {}},
    {u"cbAddressAnonymized", {}},
    {u"cbCustNo", {}},
    {u"cbCancellationNumber", {TSlideGroup::sgNone}},
    {u"cbCardNumber", {}},
};
// The copying loop below is bounded by the target array, not by this table. With 20 rows it would
// read past the end, and with 22 the last row would be dropped silently; the assertion turns both
// into a build error.
static_assert(std::size(SearchDefaults) == std::tuple_size_v<decltype(ReservationSearchDefaults)>,
              "one default per check box");

// The parameter type fixes the length at 21, so the one assertion above covers both arrays passed
// in. Each call builds separate entries, and a later change to one array leaves the other as it
// was.
void LoadSearchDefaults(std::array<TSlideGroupDefault, 21> &ADefaults)
{
    // The fromUtf16 call reads up to the terminating zero and makes its own copy of the name. Name
    // and set are assigned together, so nothing of a previous entry survives.
    for (std::size_t i = 0; i < ADefaults.size(); ++i)
        ADefaults[i] = {QString::fromUtf16(SearchDefaults[i].ControlName),
                        SearchDefaults[i].Selected};
}

// Uses SetLiterals for texts that are the same in every language and LoadResources for those
// looked up under Context. Moving a list from one to the other changes whether it is translated,
// and its entries then need or lose their QT_TRANSLATE_NOOP marks.
void LoadTexts()
{
    SetLiterals(ReservationNumberKinds, {
        u"Room number",
        u"Reference no",
    });
    SetLiterals(ReservationBookedHotelCaptions, {
        u"Booked",
        u"Hotel",
    });
    // Identifiers, independent of language, at the ordinal of each TAddressType: atCompanyCorp is
    // 5 and gives "CompanyCorp". The caption at the same index below is the translatable "Company
    // Corp.", so the two arrays can't stand in for each other.
    SetLiterals(AddressTypeIdents, {
        u"",
        u"Guest",
        u"Company",
        u"Agency",
        u"Agent",
        u"CompanyCorp",
        u"Customer",
        u"SalesChannel",
    });
    LoadResources(AddressTypeCaptions, Context, {
        "",
        QT_TRANSLATE_NOOP("ReservationKL", "Guest"),
        QT_TRANSLATE_NOOP("ReservationKL", "Company"),
        QT_TRANSLATE_NOOP("ReservationKL", "Agency"),
        QT_TRANSLATE_NOOP("ReservationKL", "Agent"),
        QT_TRANSLATE_NOOP("ReservationKL", "Company Corp."),
        QT_TRANSLATE_NOOP("ReservationKL", "Customer"),
        QT_TRANSLATE_NOOP("ReservationKL", "Sales Channel"),
    });
    // Not indexed by TAddressType, although the first four positions agree. "Company Corp." is 4
    // and "Agent" is 6 here, while atAgent is 4 and atCompanyCorp is 5; using the enumeration as
    // index would show an agent as a corporate company.
    SetLiterals(AddressRoleCaptions, {
        u"",
        u"Guest",
        u"Company",
        u"Agency",
        u"Company Corp.",
        u"Agency Corp.",
        u"Agent",
        u"Sales Channel",
        u"Contact Person",
        u"",
    });
    // "None" is at index 0 here but at index 4, the last, in ReservationStatisticGroups below. A
    // zero value therefore reads as no billing kind in the one and as "Purpose Codes" in the
    // other.
    SetLiterals(ReservationBillingKinds, {
        u"None",
        u"Netto",
        u"Bill",
        u"Account",
        u"Restaurant",
    });
    SetLiterals(ReservationStatisticGroups, {
        u"Purpose Codes",
        u"Guest Types",
        u"Segments",
        u"Point Of Sales",
        u"None",
    });
    // In the order of TReservationStatus, from rsConfirmed at 0 to rsNone at 9. A zero-initialised
    // status thus reads "Confirmed", not "No status".
    LoadResources(ReservationStatusCaptions, Context, {
        QT_TRANSLATE_NOOP("ReservationKL", "Confirmed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Provisional"),
        QT_TRANSLATE_NOOP("ReservationKL", "Guaranteed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Waitinglist"),
        QT_TRANSLATE_NOOP("ReservationKL", "Tentative"),
        QT_TRANSLATE_NOOP("ReservationKL", "Inhouse"),
        QT_TRANSLATE_NOOP("ReservationKL", "Out of house"),
        QT_TRANSLATE_NOOP("ReservationKL", "X-Cancelled"),
        QT_TRANSLATE_NOOP("ReservationKL", "Noshow"),
        QT_TRANSLATE_NOOP("ReservationKL", "No status"),
    });
    // Follows TReservationType, with rtNone last at 8. These are fixed texts, so they don't change
    // with the language as the status captions around them do.
    SetLiterals(ReservationTypeCaptions, {
        u"Single",
        u"Group",
        u"Walkin",
        u"Conference",
        u"Meeting",
        u"Dayroom",
        u"Other1",
        u"Other2",
        u"None",
    });
    SetLiterals(ReservationDateChoices, {
        u"[None]",
        u"Arrival date",
    });
    // Shares its index with RecurrenceNames below: "2W" at 4 belongs to "Every second week" at 4.
    // An entry added, removed or moved in one list needs the same change in the other, as nothing
    // but the equal length ties them together.
    SetLiterals(RecurrenceCodes, {
        u"Not Defined",
        u"D",
        u"2D",
        u"W",
        u"2W",
        u"M",
        u"Y",
        u"E",
        u"C",
    });
    SetLiterals(RecurrenceNames, {
        u"Not Defined",
        u"Daily",
        u"Every second day",
        u"Weekly",
        u"Every second week",
        u"Monthly",
        u"Yearly",
        u"Exception",
        u"Cancellation",
    });
    SetLiterals(DepartureActions, {
        u"CheckOut",
        u"Extend",
    });
    // The same texts as ReservationStatusCaptions, moved up by one so that rsNone comes first. The
    // index is (ordinal + 1) modulo 10: rsInhouse, 5, is found at 6, and rsNone, 9, at 0. A status
    // added to the enumeration has to go into both lists, and the length of this one, written as a
    // number in its declaration, has to grow with it.
    LoadResources(ReservationStatusCaptionsNoneFirst, Context, {
        QT_TRANSLATE_NOOP("ReservationKL", "No status"),
        QT_TRANSLATE_NOOP("ReservationKL", "Confirmed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Provisional"),
        QT_TRANSLATE_NOOP("ReservationKL", "Guaranteed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Waitinglist"),
        QT_TRANSLATE_NOOP("ReservationKL", "Tentative"),
        QT_TRANSLATE_NOOP("ReservationKL", "Inhouse"),
        QT_TRANSLATE_NOOP("ReservationKL", "Out of house"),
        QT_TRANSLATE_NOOP("ReservationKL", "X-Cancelled"),
        QT_TRANSLATE_NOOP("ReservationKL", "Noshow"),
    });
    LoadResources(ReservationHistoryKinds, Context, {
        QT_TRANSLATE_NOOP("ReservationKL", "Unknown"),
        QT_TRANSLATE_NOOP("ReservationKL", "Created"),
        QT_TRANSLATE_NOOP("ReservationKL", "Changed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Cancelled"),
        QT_TRANSLATE_NOOP("ReservationKL", "Moved from another hotel"),
        QT_TRANSLATE_NOOP("ReservationKL", "Moved to another hotel"),
    });
    // Index 0, "None", is distinct from the four failures after it; "Empty name returned" is kept
    // separate from a number that is wrong or not found.
    LoadResources(CprLookupResults, Context, {
        QT_TRANSLATE_NOOP("ReservationKL", "None"),
        QT_TRANSLATE_NOOP("ReservationKL", "No service found"),
        QT_TRANSLATE_NOOP("ReservationKL", "CPR-NR. is wrong or not found"),
        QT_TRANSLATE_NOOP("ReservationKL", "Empty name returned"),
        QT_TRANSLATE_NOOP("ReservationKL", "Unknown error"),
    });
    SetLiterals(ReservationExtraFields, {
        u"Interface",
        u"Passport",
        u"Buyers order ID",
        u"Smoker",
        u"Cell phone",
        u"EMail",
        u"Date of birth",
    });
    // Picture names rather than texts to read, hence literals outside the translation. The order
    // is that of TSalesStatus, the same as in LoadSalesStatusCaptions, so one ordinal yields both
    // the picture and its caption.
    SetLiterals(SalesStatusIdents, {
        u"dotAvailable",
        u"dotOutOfOrder",
        u"dotOutOfHouse",
        u"dotTentative",
        u"dotConfirmed",
        u"dotProvisional",
        u"dotGuaranteed",
        u"dotInhouse",
        u"dotOutForService",
    });
    // Refund and capture each have two failures, posting the amount and charging it on the folio
    // (9 and 10 for refund, 11 and 12 for capture), while the cancel amount has only the posting
    // one, at 13. As with the other resource texts, the English wording is the key of the lookup:
    // after rewording an entry, its translations must be re-keyed or the source text is shown.
    LoadResources(CancelPolicyResults, Context, {
        QT_TRANSLATE_NOOP("ReservationKL", "None"),
        QT_TRANSLATE_NOOP("ReservationKL", "Handle of cancel policy should be done manually"),
        QT_TRANSLATE_NOOP("ReservationKL", "Total price on reservation is 0."),
        QT_TRANSLATE_NOOP("ReservationKL", "Exception occured. See log for further info."),
        QT_TRANSLATE_NOOP("ReservationKL",
                          "Multiple payments with different payment means has been posted."),
        QT_TRANSLATE_NOOP("ReservationKL", "Precharge has been done. Manually handle needed."),
        QT_TRANSLATE_NOOP("ReservationKL", "No Cancel policy is set."),
        QT_TRANSLATE_NOOP("ReservationKL", "Reservation fee ware is missing."),
        QT_TRANSLATE_NOOP("ReservationKL", "Error charge Reservation fee on folio"),
        QT_TRANSLATE_NOOP("ReservationKL", "Error in post Refund amount"),
        QT_TRANSLATE_NOOP("ReservationKL", "Error charge Refund amount on folio"),
        QT_TRANSLATE_NOOP("ReservationKL", "Error in post Capture amount"),
        QT_TRANSLATE_NOOP("ReservationKL", "Error charge Capture amount on folio"),
        QT_TRANSLATE_NOOP("ReservationKL", "Error in post Cancel amount"),
        QT_TRANSLATE_NOOP("ReservationKL", "Manuel handle of cancel policy is needed"),
        QT_TRANSLATE_NOOP("ReservationKL", "Can not handle payment. Manuel action needed"),
    });
    // Goes through the shared function instead of a list here, so start-up and a change of
    // language give the same captions in the same order.
    LoadSalesStatusCaptions();
}

} // namespace

// After a reload in another language, "Confirmed" as a sales status is in the new language while
// "Confirmed" in ReservationStatusCaptions is still in that of start-up.
void TReservationRAH::Reload()
{
    LoadSalesStatusCaptions();
}

namespace ReservationKL {

// Needs the schema object for the columns and the wanted language already in force, since every
// other translated array keeps what it gets here.
void TUnitController::Initialization()
{
    LoadColumns();
    LoadSearchDefaults(ReservationSearchDefaults);
    LoadSearchDefaults(ReservationSearchDefaultsAlt);
    LoadTexts();
    // Comes last, when the arrays are filled. Each run of Initialization adds one more handler, so
    // it is meant to run once per start-up.
    TRessourceHandlerList::Shared()->Add(new TReservationRAH);
}

void TUnitController::Finalization()
{

    // EmptyEntries has to reach each of the 23 arrays by name; the lines follow the order of the
    // definitions at the top, which makes a gap easy to spot. The arrays keep their fixed length,
    // so an index stays within bounds afterwards but finds an empty entry.
    EmptyEntries(ReservationColumns);
    EmptyEntries(ReservationSearchDefaults);
    EmptyEntries(ReservationSearchDefaultsAlt);
    EmptyEntries(ReservationNumberKinds);
    EmptyEntries(ReservationBookedHotelCaptions);
    EmptyEntries(AddressTypeIdents);
    EmptyEntries(AddressTypeCaptions);
    EmptyEntries(AddressRoleCaptions);
    EmptyEntries(ReservationBillingKinds);
    EmptyEntries(ReservationStatisticGroups);
    EmptyEntries(ReservationStatusCaptions);
    EmptyEntries(ReservationTypeCaptions);
    EmptyEntries(ReservationDateChoices);
    EmptyEntries(RecurrenceCodes);
    EmptyEntries(RecurrenceNames);
    EmptyEntries(DepartureActions);
    EmptyEntries(ReservationStatusCaptionsNoneFirst);
    EmptyEntries(ReservationHistoryKinds);
    EmptyEntries(CprLookupResults);
    EmptyEntries(ReservationExtraFields);
    EmptyEntries(SalesStatusCaptions);
    EmptyEntries(SalesStatusIdents);
    EmptyEntries(CancelPolicyResults);
}

} // namespace ReservationKL
