#pragma once

#include "framework/SystemTL.h"
#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>

#include <array>
#include <cstdint>

// System-wide constants of the business layer that the data layer also needs.

// The default lock time-out, in milliseconds, of every database state: the state pool
// sets it up on each new state, and a state whose lock time-out differs gets it back when
// its explicit defaults are applied.
inline constexpr int32_t DefaultLockTimeOut = 2000;

// The programs of the suite. The ordinal is stored in the database (the area number of
// access rights, the program part of the connection log): never reorder.
enum class TProgramPart {
    ppMarketing,
    ppReception,
    ppCashier,
    ppImport,
    ppHotelSetup,
    ppManagement,
    ppAll,
    ppComponent,
    ppReports,
    ppInterface,
    ppKestrane,
    ppWebUpdate,
    ppNightAudit,
    ppSQLMonitor,
    ppUnknown,
    ppPDA,
    ppNightAuditStub,
    ppOrvantaOTA,
    ppOnlineService,
    ppOrvantaMail,
};

inline constexpr int ProgramPartCount = static_cast<int>(TProgramPart::ppOrvantaMail) + 1;

// The name under which the suite knows each program, indexed by the ordinal of its
// TProgramPart: its program file's name, the name of its per-terminal registry values and
// layout sections, and the program name it opens its database connections with. One word
// each, without blanks or folders.
inline const std::array<QString, ProgramPartCount> ProgramPartNames = {
    QStringLiteral("Marketing"),  QStringLiteral("Reception"),     QStringLiteral("Cashier"),
    QStringLiteral("Import"),     QStringLiteral("HotelSetup"),    QStringLiteral("Management"),
    QStringLiteral("All"),        QStringLiteral("Component"),     QStringLiteral("Reports"),
    QStringLiteral("Interface"),  QStringLiteral("Kestrane"),      QStringLiteral("WebUpdate"),
    QStringLiteral("NightAudit"), QStringLiteral("SQLMonitor"),    QStringLiteral("Unknown"),
    QStringLiteral("PDA"),        QStringLiteral("NightAuditStub"), QStringLiteral("OrvantaOTA"),
    QStringLiteral("OnlineService"), QStringLiteral("OrvantaMail"),
};

// The name of a program part.
inline const QString &ProgramPartName(TProgramPart APart)
{
    return ProgramPartNames[static_cast<size_t>(APart)];
}

// The number series of the suite (TIdentityFX). The ordinal indexes IdentityTypeKeys.
enum class TIdentityType {
    idtAllotment,
    idtBill,
    idtCancellation,
    idtHall,
    idtHallTable,
    idtHallType,
    idtCustomer,
    idtGlobalTransaction,
    idtInvoice,
    idtPacket,
    idtPacketItem,
    idtStaff,
    idtProduct,
    idtProductWareLink,
    idtAddress,
    idtReservation,
    idtRoomline,
    idtRoom,
    idtSMSImport,
    idtYield,
    idtSideHouse,
    idtGiftCertificate,
    idtCashBoxReportPrint,
    idtCreditCard,
    idtCourseCertificate,
    idtCampaignCode,
    idtProjectCode,
    idtTextMessage,
    idtOTARequestor,
    idtNotes,
    idtOTALog,
    idtOTAAlias,
    idtHallStatusType,
    idtWareGroup,
    idtRateLevel,
    idtRateLevelChannel,
    idtCashBoxReportPrintCopy,
    idtCashBoxXReportPrint,
    idtRoomTypeDifferential,
    idtRoomTypeDifferentialItem,
    idtProductPriceBase,
    idtRoomTypeDifferentialUpdateLog,
    idtOTAEchoToken,
    idtPrebill,
    idtCash,
    idtRateLevelInvRule,
    idtContactPerson,
};

inline constexpr int IdentityTypeCount = static_cast<int>(TIdentityType::idtContactPerson) + 1;

// The series key of each number series, stored in IdentityFields.DBTableName and shared with
// the suite's other programs and stored data: exact, the mixed case of the credit-card
// series and the two shortened keys included.
inline const std::array<QString, IdentityTypeCount> IdentityTypeKeys = {
    QStringLiteral("ALLOTMENTIDENTITY"),
    QStringLiteral("BILLIDENTITY"),
    QStringLiteral("CANCELLATIONIDENTITY"),
    QStringLiteral("CONFERENCEROOMSIDENTITY"),
    QStringLiteral("CONFERENCEROOMTABLESIDENTITY"),
    QStringLiteral("CONFERENCEROOMTYPESIDENTITY"),
    QStringLiteral("CUSTOMERIDENTITY"),
    QStringLiteral("GLOBALTRANSACTIONIDENTITY"),
    QStringLiteral("INVOICEIDENTITY"),
    QStringLiteral("PACKETIDENTITY"),
    QStringLiteral("PACKETITEMIDENTITY"),
    QStringLiteral("PERSONELIDENTITY"),
    QStringLiteral("PRODUCTSIDENTITY"),
    QStringLiteral("PRODUCTWARELINKIDENTITY"),
    QStringLiteral("RESERVATIONADDRESSIDENTITY"),
    QStringLiteral("RESERVATIONIDENTITY"),
    QStringLiteral("RESERVATIONROOMLINEIDENTITY"),
    QStringLiteral("ROOMSIDENTITY"),
    QStringLiteral("SMSIMPORTIDENTITY"),
    QStringLiteral("YIELDIDENTITY"),
    QStringLiteral("SIDEHOUSEIDENTITY"),
    QStringLiteral("GIFTCERTIFICATEIDENTITY"),
    QStringLiteral("CASHBOXREPORTPRINTIDENTITY"),
    QStringLiteral("Interface.CreditCard.SeqNo"),
    QStringLiteral("COURSECERTIFICATEIDENTITY"),
    QStringLiteral("CAMPAIGNCODEIDENTITY"),
    QStringLiteral("PROJECTCODEIDENTITY"),
    QStringLiteral("TEXTMESSAGEIDENTITY"),
    QStringLiteral("OTAREQUESTORIDENTITY"),
    QStringLiteral("NOTESIDENTITY"),
    QStringLiteral("OTALOGIDENTITY"),
    QStringLiteral("OTAALIASIDENTITY"),
    QStringLiteral("HALLSTATUSTYPEIDENTITY"),
    QStringLiteral("WAREGROUPIDENTITY"),
    QStringLiteral("RATELEVELIDENTITY"),
    QStringLiteral("RATELEVELCHANNELIDENTITY"),
    QStringLiteral("CASHBOXREPORTPRINTCOPYIDENTITY"),
    QStringLiteral("CASHBOXXREPORTPRINTIDENTITY"),
    QStringLiteral("ROOMTYPEDIFFERENTIALIDENTITY"),
    QStringLiteral("ROOMTYPEDIFFEITEMIDENTITY"),
    QStringLiteral("PRODUCTPRICEBASEIDENTITY"),
    QStringLiteral("ROOMTYPEDIFUPDATELOGIDENTITY"),
    QStringLiteral("OTAECHOTOKENIDENTITY"),
    QStringLiteral("PREBILLIDENTITY"),
    QStringLiteral("CASHIDENTITY"),
    QStringLiteral("RATELEVELINVRULEIDENTITY"),
    QStringLiteral("CONTACTPERSONIDENTITY"),
};

// The series key of a number series.
inline const QString &IdentityTypeKey(TIdentityType AType)
{
    return IdentityTypeKeys[static_cast<size_t>(AType)];
}

// --- captions and names shared across the suite -------------------------------------------
// Filled when the unit SystemKL starts (its translatable entries in the language of that
// moment) and emptied when it shuts down. "literal" arrays are never translated; TSystemRAH
// reloads ValidationMessages, MarkCaptions, ManualAutomaticCaptions and DataAreaCaptions on
// a change of language, every other array keeps the language of start-up.

// "Invoice", "Reservation", "Arrival", "Departure", "Transaction".
extern std::array<QString, 5> DocumentKindCaptions;
// "Inv", "Res", "Arr", "Dep", "Tr".
extern std::array<QString, 5> DocumentKindShortCaptions;
// "Payment", "Invoice", "Reservation", "Folio".
extern std::array<QString, 4> PaymentObjectCaptions;
// "P", "Inv", "Res", "F".
extern std::array<QString, 4> PaymentObjectShortCaptions;
// "Manually", "Automatic"; reloaded on a change of language.
extern std::array<QString, 2> ManualAutomaticCaptions;
// "&Mark", "Un&mark" (the ampersand marks the accelerator key); reloaded on a change of
// language.
extern std::array<QString, 2> MarkCaptions;
// The caption of each request kind, by the ordinal of TCommunicationAction (literal).
extern std::array<QString, CommunicationActionCount> CommunicationActionCaptions;
// Phrases naming an action on a reservation, "checking in" to "Recreating arrangement"
// (literal).
extern std::array<QString, 12> ReservationActionPhrases;
// The data areas, "All" to "Folios"; reloaded on a change of language.
extern std::array<QString, 21> DataAreaCaptions;
// "Reservations", "Folios", "FollowUps", "Products", "Allotments", "Customers",
// "Attachments" (literal).
extern std::array<QString, 7> RecordTableNames;
// The sections of the search screens, "search" to "course production" (literal).
extern std::array<QString, 17> SectionNames;
// "No", "Yes".
extern std::array<QString, 2> NoYesCaptions;
// "Ask", "Always", "Never" (literal).
extern std::array<QString, 3> AskAlwaysNeverCaptions;
// "None", "Internal", "External" (literal).
extern std::array<QString, 3> InternalExternalCaptions;
// Outside systems and channels, "Unknown" first and "Various" at 15 (literal).
extern std::array<QString, 24> ExternalSystemNames;
// "None", "Nearest", "Down", "Up" (literal).
extern std::array<QString, 4> RoundingModes;
// "Short", "Medium", "Long" (literal).
extern std::array<QString, 3> LengthCaptions;
// The guest categories with their code letter, "B (Booker)" to "E (Extra)" (literal).
extern std::array<QString, 6> GuestCategoryCaptions;
// "B", "K", "L", "M", "S", "E" (literal).
extern std::array<QString, 6> GuestCategoryCodes;
// The parameter names of automated operations (literal).
extern std::array<QString, 14> TaskParameterNames;
// The names of automated operations (literal).
extern std::array<QString, 18> TaskNames;
// "Unknown", "LongstayInv", "LongstayCheckinInv" (literal).
extern std::array<QString, 3> LongstayTaskKinds;
// "Facility Group", "Sleeping Places", "Key Distances", "Key Facilities".
extern std::array<QString, 4> FacilityGroupKinds;
// "Boolean", "Decimal", "Integer", "String", "Distance".
extern std::array<QString, 5> FacilityValueTypes;
// The results of validating a guest or customer record, "No error" (0) first; reloaded on a
// change of language.
extern std::array<QString, 32> ValidationMessages;

// The caption of a request kind.
inline const QString &CommunicationActionCaption(TCommunicationAction AAction)
{
    return CommunicationActionCaptions[static_cast<size_t>(AAction)];
}

// Reloads ValidationMessages, MarkCaptions, ManualAutomaticCaptions and DataAreaCaptions, in
// this order, in the current language.
class TSystemRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TSystemRAH)
public:
    void Reload() override;
};

namespace SystemKL {

// Start-up fills the arrays and registers a TSystemRAH (after the translation unit has
// started); shutdown empties them.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace SystemKL
