/*
 * Answers which access a user has to the functions of each program part, and maintains the links
 * between users and departments. A right is addressed by user, program part and function number;
 * LoadAccessForUser reads the rows of one user into the client data set, and HasAccess then looks
 * them up there, so loading has to come first. Callers normally meet on the instance from Shared,
 * which therefore carries the rights of one user at a time. The caption tables name the functions
 * by the same numbers. TPersonelDepartmentsXtabFX works on the link table through temporary
 * instances and keeps no user of its own.
 */
#include "business/PersonelAccessFX.h"

#include "framework/Context.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Exception.h"

#include "schema/tables/DepartmentsDef.h"
#include "schema/tables/PersonelAccessDef.h"
#include "schema/tables/PersonelDepartmentsXtabDef.h"
#include "schema/tables/PersonelDef.h"

#include <QStringList>

#include <array>
#include <span>
#include <memory>

namespace {

// The functions of ppMarketing.
const std::array<QStringView, 38> MarketingCaptions = {
    u"Guest :",
    u"Contact :",
    u"Company :",
    u"Comp. Co. :",
    u"Agency :",
    u"Agency Co. :",
    u"Agent :",
    u"Sales ch. :",
    u"Update OrderBook",
    u"Follow-Up",
    u"M.I.S.",
    u"Update M.I.S",
    u"Import",
    u"Export",
    u"Customer Report",
    u"Top 20 Report",
    u"Contacts Report",
    u"Meeting Report",
    u"Customer Segment",
    u"Follow-Up Report",
    u"All Customer Types",
    u"Customer List",
    u"Customer labels",
    u"Word",
    u"E Mail",
    u"Refresh",
    u"Preview",
    u"Print",
    u"File Export",
    u"New customer :",
    u"Bonus system administrator",
    u"Category Setup",
    u"Delete course certificate",
    u"Digital reports",
    u"MIS Report",
    u"Price Your Room Report",
    u"Signatures",
    u"No Credit On Customer",
};

// The functions of ppReception.
const std::array<QStringView, 46> ReceptionCaptions = {
    u"New",
    u"Change",
    u"Cxl/Reb",
    u"Todo",
    u"Namelist",
    u"Copy",
    u"Welcome",
    u"Check-In",
    u"Wake-Up",
    u"Housekeeping",
    u"InUse",
    u"Letter",
    u"Yield",
    u"Goodbye",
    u"Check-Out",
    u"RoomTypes Report",
    u"RoomNo Report",
    u"RoomStatus Report",
    u"Arrivals Report",
    u"In-House Report",
    u"Departures Report",
    u"Groups Report",
    u"Hall Days Report",
    u"Hall Time Report",
    u"Ware Report",
    u"Rates Report",
    u"Occupancy Report",
    u"Leads Report",
    u"afExtraHallPlan1",
    u"afExtraHallPlan2",
    u"afExtraHallPlan3",
    u"afExtraHallPlan4",
    u"afExtraHallPlan4",
    u"Quick SMS",
    u"All SMS",
    u"SMS template",
    u"Dummy",
    u"Allow Climbing Schedule overbooking",
    u"No Credit On Reservation",
    u"Allow Hall booking in the past",
    u"Show rooms in all hotels",
    u"Change Course max pax",
    u"Project Code",
    u"Campaign Code",
    u"Room type plan open/close OTA Channels",
    u"Allow ware overbooking",
};

// The functions of ppCashier.
const std::array<QStringView, 40> CashierCaptions = {
    u"Sales",
    u"Invoices",
    u"Invoice",
    u"Rooms",
    u"Reservation",
    u"Tables",
    u"Table",
    u"Exchange",
    u"Settlement Report",
    u"Turnover Report",
    u"Bill Nr Report",
    u"Transactions Report",
    u"Inhouse debtor Report",
    u"Stock Report",
    u"Bank/Giro",
    u"Reprint",
    u"Bill Copy",
    u"Prebill",
    u"Statement",
    u"Bill",
    u"Checkout",
    u"Kitchen",
    u"Batch/PreCharge",
    u"Auto Deposit",
    u"Not charged",
    u"Open Tray",
    u"Gift Certificate",
    u"Cancel",
    u"Delete",
    u"Gift Certificate Report",
    u"Cash Box Report",
    u"Checkout Batch",
    u"Checkout Owner Batch",
    u"Discount",
    u"Digital reports",
    u"Account Receivable",
    u"Dummy",
    u"No Credit On Folio",
    u"Project Code",
    u"Ledger&Voucher payment",
};

// The functions of ppHotelSetup.
const std::array<QStringView, 34> HotelSetupCaptions = {
    u"Basic",
    u"Cancel",
    u"Departments",
    u"Cust. types",
    u"Sort types",
    u"Printer Setup",
    u"Splitbills",
    u"Vat",
    u"Products",
    u"ZipCodes",
    u"Notes",
    u"Rooms",
    u"Halls",
    u"Online",
    u"Basic Report",
    u"Cancel Report",
    u"Daily Profiles Report",
    u"Department Report",
    u"Segments Report",
    u"P.O.S Report",
    u"Guest Types Report",
    u"Purpose Report",
    u"SplitBills Report",
    u"VAT Report",
    u"Rooms Report",
    u"Halls Report",
    u"Letter Templates",
    u"Digital reports",
    u"Dummy",
    u"Zw Tier Level Setup",
    u"GDPR Setup",
    u"System SMS Setup",
    u"Alt. allocation",
    u"Summerhouse portal",
};

// The functions of ppManagement.
const std::array<QStringView, 35> ManagementCaptions = {
    u"Accounts",
    u"AccountGroups",
    u"WareGroups",
    u"Packets",
    u"Products",
    u"Allotment",
    u"Internet",
    u"Budget",
    u"Yieldfilter",
    u"Staff",
    u"Translations",
    u"Currency",
    u"Accounts Report",
    u"WareGroups Report",
    u"Packet Report",
    u"Product Report",
    u"Allotment Report",
    u"Internet Report",
    u"Budget Report",
    u"Rev/Par Report",
    u"Staff Report",
    u"Order intake Report",
    u"Currencies Report",
    u"Accounts Setup Report",
    u"Digital reports",
    u"Schedule",
    u"Dummy",
    u"Rate Level",
    u"Overbooking",
    u"Overbooking Reset",
    u"Categories",
    u"SMS Report",
    u"Rate Intelligence",
    u"Update Year/Day",
    u"Base Price",
};

// The functions of ppReports.
const std::array<QStringView, 19> ReportsCaptions = {
    u"Arrivals",
    u"In-House",
    u"Departures",
    u"Arrangement",
    u"Namelists",
    u"House Keeping",
    u"Todo",
    u"Provision",
    u"Financials",
    u"Control",
    u"Statistics",
    u"Night Rep",
    u"Letters",
    u"Statistics Pro",
    u"Digital reports",
    u"Fire warning",
    u"Calverin",
    u"Dummy",
    u"Worklist",
};

// The functions of ppKestrane.
const std::array<QStringView, 9> KestraneCaptions = {
    u"Execute Booking",
    u"Execute Cashier",
    u"Execute Marketing",
    u"Execute Management",
    u"Execute Hotel Setup",
    u"Execute Reports",
    u"Execute NightAudit",
    u"Execute New Version",
    u"Dummy",
};

// The captions of a program part; empty for a part without them.
std::span<const QStringView> CaptionsOf(TProgramPart APart)
{
    // The position in an array is the function number that is stored in the access rows, so an
    // entry inserted or removed in the middle would give all later functions the wrong name. The
    // spans point at constants that live as long as the program. Parts without a case, such as
    // ppNightAudit and ppWebUpdate, get an empty span, in which no number is valid.
    switch (APart) {
    case TProgramPart::ppMarketing:
        return MarketingCaptions;
    case TProgramPart::ppReception:
        return ReceptionCaptions;
    case TProgramPart::ppCashier:
        return CashierCaptions;
    case TProgramPart::ppHotelSetup:
        return HotelSetupCaptions;
    case TProgramPart::ppManagement:
        return ManagementCaptions;
    case TProgramPart::ppReports:
        return ReportsCaptions;
    case TProgramPart::ppKestrane:
        return KestraneCaptions;
    default:
        return {};
    }
}

} // namespace

// --- TPersonelAccessFX ---------------------------------------------------------------------

TPersonelAccessFX::TPersonelAccessFX(TComponent *AOwner, TXState AState)
    : TBasePersonelAccessFX(AOwner, AState, StaticClassName())
{
}

// Finds the common instance by its component name under the nexus, or creates it on first use. A
// new instance has no rights loaded, so LoadAccessForUser must run on it before HasAccess is
// asked.
TPersonelAccessFX *TPersonelAccessFX::Shared()
{
    TComponent *nexus = GetNexus();
    TComponent *found = nexus->FindComponent(SharedName);
    // The cast gives null both when nothing was found and when the component is of another class;
    // the test of found below separates the two cases.
    if (auto *instance = dynamic_cast<TPersonelAccessFX *>(found))
        return instance;
    if (found)
        throw EOrvantaException(StaticClassName(), QStringLiteral("Shared"),
                                QStringLiteral("The component %1 is no %2.").arg(SharedName, StaticClassName()));
    // The unique_ptr frees the instance if SetName throws. After that the nexus, passed as the
    // owner, is responsible for it, which is why the pointer is released and the caller must not
    // delete the result.
    auto instance = std::make_unique<TPersonelAccessFX>(nexus, TXState());
    instance->SetName(SharedName);
    return instance.release();
}

// Translates the customer type into a function number of ppMarketing and asks the shared instance.
// The numbers are positions in MarketingCaptions: ctCompany gives 2, "Company :", and ctAgent
// gives 6, "Agent :". Types without a case count as guests, function 0. The rights must already be
// loaded in the shared instance, or HasAccess throws.
TAccessLevel TPersonelAccessFX::CheckAccessCustomerForm(TChosenType aGuestType)
{
    int32_t function = 0;
    switch (aGuestType) {
    case TChosenType::ctCompany:
        function = 2;
        break;
    case TChosenType::ctAgency:
        function = 4;
        break;
    case TChosenType::ctCompanyCorp:
        function = 3;
        break;
    case TChosenType::ctAgencyCorp:
        function = 5;
        break;
    case TChosenType::ctAgent:
        function = 6;
        break;
    case TChosenType::ctSalesChannel:
        function = 7;
        break;
    case TChosenType::ctContactPerson:
        function = 1;
        break;
    default:
        function = 0;
        break;
    }
    return Shared()->HasAccess(function, TProgramPart::ppMarketing);
}

// Makes the rows of one user available to HasAccess, replacing those of the user before.
void TPersonelAccessFX::LoadAccessForUser(int32_t AUserIDNumber)
{
    // The same user with an open data set is not read again; only the cursor goes back to the
    // first row. Rights changed in the database since then stay unseen until the data set is
    // closed or another user is loaded.
    if (FUserIDNumber == AUserIDNumber && HasClient() && Client()->Active()) {
        Client()->First();
        return;
    }
    // The rows of the previous user have to go before the criterion changes and the data set is
    // opened again.
    if (HasClient())
        Client()->Close();
    SetState(TXState::GetDefaultState());
    // A statement that is still prepared is used again; only the user number changes from one load
    // to the next.
    if (!Prepared())
        PrepareStatement();
    Properties()->SetUserIdNumber(AUserIDNumber);
    Client()->Open();
    // Set last, so a failed Open does not record the new user. The data set is then closed, and
    // the shortcut at the top cannot mistake it for loaded rights.
    FUserIDNumber = AUserIDNumber;
}

// Looks the right up in the loaded rows, without a new query. Throws when no data set is open, so
// a forgotten LoadAccessForUser shows up as an error and not as an answer.
TAccessLevel TPersonelAccessFX::HasAccess(int32_t AAreaFunctionNumber, TProgramPart AAreaNumber)
{
    if (!HasClient() || !Client()->Active())
        throw Exception(ClassName() + QStringLiteral(".HasAccess: No Access data is loaded for UserIDNumber; ")
                        + QString::number(FUserIDNumber) + QStringLiteral("!") + QStringLiteral("\r\n")
                        + QStringLiteral("Dataset is closed!"));
    // The order of the key names must match the order of the values passed to Lookup: user, area,
    // function. Area and function are both plain integers, so an exchange of the two would go
    // unnoticed.
    const QString keys = TPersonelAccessDef::UserIdNumber() + u';' + TPersonelAccessDef::AreaNumber() + u';'
                         + TPersonelAccessDef::AreaFunctionNumber();
    const Variant access = Client()->Lookup(
        keys, VarArrayOf({FUserIDNumber, static_cast<int32_t>(AAreaNumber), AAreaFunctionNumber}), TPersonelAccessDef::Access());
    // A function without a row, or with a null in Access, counts as read and write; the table has
    // to hold a row for whatever is to be restricted.
    if (access.IsNull() || access.IsEmpty())
        return TAccessLevel::alReadWrite;
    return static_cast<TAccessLevel>(access.ToInteger());
}

TAccessLevel TPersonelAccessFX::HasAccess(int32_t AAreaFunctionNumber, TKestraneAreaFunctions AAreaNumber)
{
    // An area without a program part of its own, such as afExecDummy, is looked up under ppAll.
    return HasAccess(AAreaFunctionNumber, KestraneAreaToProgramPart(AAreaNumber));
}

// Pairs the eight start functions with their program parts. ProgramPartToKestraneArea holds the
// same pairs the other way round, so a new pair belongs in both switches.
TProgramPart TPersonelAccessFX::KestraneAreaToProgramPart(TKestraneAreaFunctions AArea)
{
    switch (AArea) {
    case TKestraneAreaFunctions::afExecBooking:
        return TProgramPart::ppReception;
    case TKestraneAreaFunctions::afExecCashier:
        return TProgramPart::ppCashier;
    case TKestraneAreaFunctions::afExecMarketing:
        return TProgramPart::ppMarketing;
    case TKestraneAreaFunctions::afExecManagement:
        return TProgramPart::ppManagement;
    case TKestraneAreaFunctions::afExecHotelSetUp:
        return TProgramPart::ppHotelSetup;
    case TKestraneAreaFunctions::afExecReports:
        return TProgramPart::ppReports;
    case TKestraneAreaFunctions::afExecNightAudit:
        return TProgramPart::ppNightAudit;
    case TKestraneAreaFunctions::afExecNewVersion:
        return TProgramPart::ppWebUpdate;
    default:
        return TProgramPart::ppAll;
    }
}

// The inverse of KestraneAreaToProgramPart for the eight pairs: ppCashier gives afExecCashier, and
// back again. A part without a start function gives afExecDummy, which the other direction turns
// into ppAll whatever the part was.
TKestraneAreaFunctions TPersonelAccessFX::ProgramPartToKestraneArea(TProgramPart AArea)
{
    switch (AArea) {
    case TProgramPart::ppReception:
        return TKestraneAreaFunctions::afExecBooking;
    case TProgramPart::ppCashier:
        return TKestraneAreaFunctions::afExecCashier;
    case TProgramPart::ppMarketing:
        return TKestraneAreaFunctions::afExecMarketing;
    case TProgramPart::ppManagement:
        return TKestraneAreaFunctions::afExecManagement;
    case TProgramPart::ppHotelSetup:
        return TKestraneAreaFunctions::afExecHotelSetUp;
    case TProgramPart::ppReports:
        return TKestraneAreaFunctions::afExecReports;
    case TProgramPart::ppNightAudit:
        return TKestraneAreaFunctions::afExecNightAudit;
    case TProgramPart::ppWebUpdate:
        return TKestraneAreaFunctions::afExecNewVersion;
    default:
        return TKestraneAreaFunctions::afExecDummy;
    }
}

QString TPersonelAccessFX::GetAreaFunctionName(int32_t AAreaFunctionNumber, TProgramPart AAreaNumber)
{
    const std::span<const QStringView> captions = CaptionsOf(AAreaNumber);
    // Valid numbers run from 0 to one below the count: ppMarketing has 38 captions, so 37 gives
    // "No Credit On Customer" and 38 an empty text. A part without captions has a count of 0 and
    // ends here for every number.
    if (AAreaFunctionNumber < 0 || static_cast<size_t>(AAreaFunctionNumber) >= captions.size())
        return QString();
    return captions[static_cast<size_t>(AAreaFunctionNumber)].toString();
}

// Replaces the access rows of user AId with a copy of those of a template user of the hotel, all
// in one batch. AHotelId is compared with Customer.CustomerNumber, not with HotelNumber. False
// means that an id was not positive and nothing was sent; true means that the batch ran, and does
// not tell how many rows were copied.
bool TPersonelAccessFX::CopyDefault(TXState AState, int32_t AId, int32_t AHotelId)
{
    if (AId <= 0 || AHotelId <= 0)
        return false;
    TTemporaryInstance<TPersonelAccessFX> query(AState);
    TStringList &sql = query->SQL();
    // The columns of the insert are named in the order of the select: the table's physical
    // order differs between databases.
    sql.Add(QStringLiteral("/*") + StaticClassName() + QStringLiteral(".InsertFromDefaultSQL*/DECLARE @Hcn INT, @UserId INT"));
    // The parameters are copied into variables at once, so each occurs a single time in the batch
    // although @UserId is used by both the delete and the insert.
    sql.Add(QStringLiteral("SET @Hcn = :Hcn"));
    sql.Add(QStringLiteral("SET @UserId = :UserIdNumber"));
    // The old rows go first; otherwise they would stand beside the copies, with two rows for the
    // same function.
    sql.Add(QStringLiteral("DELETE PERSONELACCESS WHERE UserIdNumber = @UserId"));
    sql.Add(QStringLiteral("INSERT INTO PersonelAccess (UserIdNumber, AreaFunctionNumber, Access, AreaNumber)"));
    sql.Add(QStringLiteral("  SELECT @UserId, AreaFunctionNumber, Access, AreaNumber FROM PersonelAccess (NOLOCK) WHERE UserIDNumber IN ("));
    // Chooses one template user: a person of type 7 who is active, not deleted and linked to a
    // department of the hotel. Top 1 matters because several such persons may exist, and copying
    // from more than one would double the functions.
    sql.Add(QStringLiteral("    SELECT Top 1 P.UserIdNumber FROM Personel P WITH (NOLOCK)"));
    sql.Add(QStringLiteral("      INNER JOIN PersonelDepartmentsXtab PDX WITH (NOLOCK) ON PDX.UserIDNumber = P.UserIDNumber"));
    // A null in MarkAsDeleted counts as not deleted, here and for the person below; a null in
    // ActivePerson counts as active.
    sql.Add(QStringLiteral("      INNER JOIN Departments D WITH (NOLOCK) ON D.PK_Department = PDX.FK_Department AND IsNull(D.MarkAsDeleted,0) = 0"));
    sql.Add(QStringLiteral("      INNER JOIN Customer C WITH (NOLOCK) ON C.HotelNumber = D.HotelNumber"));
    sql.Add(QStringLiteral("    WHERE P.UserTypeNumber = 7 AND C.CustomerNumber = @Hcn AND Isnull(P.ActivePerson,1) = 1 AND IsNull(P.MarkAsDeleted,0) = 0"));
    sql.Add(QStringLiteral("  )"));
    query->ParamByName(QStringLiteral("UserIdNumber")).SetAsInteger(AId);
    query->ParamByName(QStringLiteral("Hcn")).SetAsInteger(AHotelId);
    // The qualified name calls the ExecSQL of TBaseQuery itself, past any override in the classes
    // derived from it.
    query->TBaseQuery::ExecSQL(false);
    return true;
}

// Sets up, but does not open, the query for the highest function number that a user has in an
// area. The result column is called MaxAreaNumber although it holds a function number. As an
// aggregate without grouping it returns one row even when nothing matches, and the value is then
// null, so callers must test for null and not for an empty result.
void TPersonelAccessFX::SelectMaxAreaFunctionNumber(int32_t AAreaNumber, int32_t AUserID)
{
    SetSelectMode(TSelectModeSet{TSelectMode::smCustom});
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*") + ClassName()
                    + QStringLiteral(".SelectMaxAreaFunctionNumber*/SELECT Max(AreaFunctionNumber) AS MaxAreaNumber FROM PersonelAccess")
                    + GetTableHintSQL());
    SelectSQL().EndUpdate();
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    // Both conditions begin with AND because they continue a WHERE clause and do not open one; the
    // same holds for those in GetDepartmentNumbers.
    WhereSQL().Add(QStringLiteral("AND AreaNumber=") + QString::number(AAreaNumber));
    WhereSQL().Add(QStringLiteral("AND UserIDNumber=") + QString::number(AUserID));
    WhereSQL().EndUpdate();
}

// --- TPersonelDepartmentsXtabFX ----------------------------------------------------------

TPersonelDepartmentsXtabFX::TPersonelDepartmentsXtabFX(TComponent *AOwner, TXState AState)
    : TBasePersonelDepartmentsXtabFX(AOwner, AState, StaticClassName())
{
}

// Tells whether the link between user and department is stored, reading on the state the caller
// passes in. Add relies on it and hands over the same state, so both steps work on the same one.
bool TPersonelDepartmentsXtabFX::Exists(TXState AState, int32_t AUserIDNumber, int32_t APK_Department)
{
    TTemporaryInstance<TPersonelDepartmentsXtabFX> query(AState);
    query->Properties()->SetUserIDNumber(AUserIDNumber);
    query->Properties()->SetFK_Department(APK_Department);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

void TPersonelDepartmentsXtabFX::Add(TXState AState, int32_t AUserIDNumber, int32_t APK_Department)
{
    // An existing link is left as it is, so adding the same pair twice is no error and leaves one
    // row.
    if (Exists(AState, AUserIDNumber, APK_Department))
        return;
    TTemporaryInstance<TPersonelDepartmentsXtabFX> insert(AState);
    // The instance is put into insert mode before the values are set; they are then the columns of
    // the new row and not the criteria they are in Exists.
    insert->Insert();
    insert->Properties()->SetUserIDNumber(AUserIDNumber);
    insert->Properties()->SetFK_Department(APK_Department);
    insert->ExecSQL(false, true);
}

void TPersonelDepartmentsXtabFX::Remove(TXState AState, int32_t AUserIDNumber, int32_t APK_Department)
{
    TTemporaryInstance<TPersonelDepartmentsXtabFX> remove(AState);
    // Here the two values are criteria and name the link to delete. Both are needed: the user
    // alone would stand for all departments of that user.
    remove->Properties()->SetUserIDNumber(AUserIDNumber);
    remove->Properties()->SetFK_Department(APK_Department);
    remove->Delete();
    remove->ExecSQL(false, true);
}

// The same question as Exists, but on the default state and with the department as the first
// argument. Both arguments are plain integers, so the compiler does not notice when they are
// exchanged.
bool TPersonelDepartmentsXtabFX::DepartmentBelongsToUser(int32_t APK_DepartmentNumber, int32_t APK_UserIDNumber)
{
    TTemporaryInstance<TPersonelDepartmentsXtabFX> query;
    query->Properties()->SetUserIDNumber(APK_UserIDNumber);
    query->Properties()->SetFK_Department(APK_DepartmentNumber);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

// Collects the numbers of the user's departments that are not deleted. The return value tells
// whether there was a row at all, which the text alone cannot show if a department number is
// empty.
bool TPersonelDepartmentsXtabFX::GetDepartmentNumbers(int32_t AUserIDNumber, QString &DepartmentNumbers)
{
    // Emptied first, because the loop below appends to it and the caller may pass a text that is
    // already filled.
    DepartmentNumbers.clear();
    TTemporaryInstance<TPersonelDepartmentsXtabFX> query;
    query->SetSelectMode(TSelectModeSet{TSelectMode::smCustom});
    query->SelectSQL().BeginUpdate();
    query->SelectSQL().Add(QStringLiteral("SELECT D.") + TDepartmentsDef::DepartmentNumber() + QStringLiteral(" FROM Departments D  WITH (NOLOCK)"));
    // Inner joins on both sides: a link whose department or person no longer exists adds nothing.
    query->SelectSQL().Add(QStringLiteral("INNER JOIN PersonelDepartmentsXtab PDX ON PDX.") + TPersonelDepartmentsXtabDef::FK_Department()
                           + QStringLiteral(" = D.") + TDepartmentsDef::PK_Department());
    query->SelectSQL().Add(QStringLiteral("INNER JOIN Personel P ON P.") + TPersonelDef::UserIDNumber() + QStringLiteral(" = PDX.")
                           + TPersonelDepartmentsXtabDef::UserIDNumber());
    query->SelectSQL().EndUpdate();
    query->WhereSQL().BeginUpdate();
    query->WhereSQL().Add(QStringLiteral("AND P.") + TPersonelDef::UserIDNumber() + QStringLiteral(" = ") + QString::number(AUserIDNumber));
    // Departments whose mark is null count as not deleted.
    query->WhereSQL().Add(QStringLiteral("AND IsNull(D.") + TDepartmentsDef::MarkAsDeleted() + QStringLiteral(", 0) = 0"));
    query->WhereSQL().EndUpdate();
    query->Open();
    TDataSet &rows = *query->ActiveDataset();
    bool found = false;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        DepartmentNumbers += rows.Fields(0)->AsString();
        found = true;
    }
    return found;
}

// Returns the hotel numbers as a list separated by commas, for example "1,4,7", or an empty text
// when there are none. A hotel counts when the user is linked to one of its departments; for a
// master user the links of all persons count.
QString TPersonelDepartmentsXtabFX::GetHotelNumbersFromUserIDNumber(int32_t AUserIDNumber, bool IsQuorvaneMaster)
{
    TTemporaryInstance<TPersonelDepartmentsXtabFX> query;
    query->SetSelectMode(TSelectModeSet{TSelectMode::smCustom});
    query->SelectSQL().BeginUpdate();
    // The variable takes the parameter once, while the join condition below uses it twice.
    query->SelectSQL().Add(QStringLiteral("/*") + StaticClassName()
                           + QStringLiteral(".GetHotelNumbersFromUserIDNumber*/DECLARE @UserIdNumber INT SET @UserIdNumber = :UserIDNumber"));
    // DISTINCT is needed because a user with several departments in one hotel would otherwise list
    // that hotel several times.
    query->SelectSQL().Add(QStringLiteral(
        "SELECT DISTINCT C.HotelNumber FROM Personel P WITH (NOLOCK) INNER JOIN PersonelDepartmentsXTab PDX WITH (NOLOCK) ON "
        "PDX.UserIDNumber = P.UserIDNumber AND (@UserIdNumber = 0 OR P.UserIdNumber = @UserIdNumber)INNER JOIN Departments D WITH "
        "(NOLOCK) ON D.PK_Department = PDX.FK_Department INNER JOIN Customer C WITH (NOLOCK) ON C.CustomerTypeNumber = 7 AND  "
        "C.HotelNumber = D.HotelNumber"));
    query->SelectSQL().EndUpdate();
    // The statement is prepared before its parameter is looked up by name.
    query->PrepareStatement();
    // The value 0 switches the user filter off: with 12 the join keeps the rows of person 12,
    // while with 0 the first half of the OR is true for each person. AUserIDNumber is ignored for
    // a master user.
    query->ParamByName(QStringLiteral("UserIDNumber")).SetAsInteger(IsQuorvaneMaster ? 0 : AUserIDNumber);
    query->Open();
    TDataSet &rows = *query->ActiveDataset();
    QStringList hotels;
    for (rows.First(); !rows.Eof(); rows.Next())
        hotels << rows.Fields(0)->AsString();
    return hotels.join(u',');
}
