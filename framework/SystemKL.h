#pragma once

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
